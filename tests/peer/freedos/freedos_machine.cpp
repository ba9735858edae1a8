#include "freedos_machine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#ifndef A20_RUNSHELL
#error "A20_RUNSHELL must name the built RUNSHELL.COM"
#endif
#ifndef A20_FLOPPY_SCRIPT
#error "A20_FLOPPY_SCRIPT must name floppy.sh"
#endif

namespace freedos {

namespace {

namespace fs = std::filesystem;

constexpr char kEsc = 0x1B;

std::string Quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

}  // namespace

const std::vector<std::string>& PieceNames() {
  static const std::vector<std::string> names = {"KERNEL.SYS", "FAT12COM.BIN", "HIMEMX.EXE",
                                                 "JEMM386.EXE", "JEMMEX.EXE"};
  return names;
}

std::string MissingPieces(const std::string& folder) {
  std::string missing;
  for (const std::string& name : PieceNames()) {
    if (folder.empty() || access((fs::path(folder) / name).c_str(), R_OK) != 0) {
      missing += (missing.empty() ? "" : ", ") + name;
    }
  }
  return missing;
}

int DefaultLimit(const std::string& line) {
  return line.rfind("VARNOSK", 0) == 0 ? 600 : 30;
}

std::string RunningCommand(const std::string& stream) {
  // Decoded as a whole, so that a program's own ESC bytes (doubled in the
  // stream) are never taken for marks.
  ShellRun run = DecodeStream(stream, false);
  if (run.ended || run.commands.empty() || run.commands.back().returned) return "";
  return run.commands.back().line;
}

ShellRun DecodeStream(const std::string& stream, bool stalled) {
  ShellRun run;
  size_t start = stream.find(std::string{kEsc, 'S'});
  if (start == std::string::npos) return run;
  run.started = true;
  std::string* channel = nullptr;
  CommandRun* current = nullptr;
  for (size_t i = start + 2; i < stream.size() && !run.ended; ++i) {
    char c = stream[i];
    if (c != kEsc) {
      if (channel != nullptr) *channel += c;
      continue;
    }
    if (++i >= stream.size()) break;
    switch (stream[i]) {
      case 'B':
        run.commands.emplace_back();
        current = &run.commands.back();
        channel = &current->line;
        break;
      case 'T':
        if (current != nullptr && i + 2 < stream.size()) {
          // Two raw bytes; an ESC among them comes doubled.
          int value[2];
          for (int& v : value) {
            v = uint8_t(stream[++i]);
            if (v == kEsc && i + 1 < stream.size() && stream[i + 1] == kEsc) ++i;
          }
          current->line_on = value[0];
          current->port92 = value[1];
        }
        channel = nullptr;
        break;
      case '1': channel = current != nullptr ? &current->stdout_bytes : nullptr; break;
      case '2': channel = current != nullptr ? &current->stderr_bytes : nullptr; break;
      case 'L': channel = &run.shell_text; break;
      case kEsc:
        if (channel != nullptr) *channel += kEsc;
        break;
      case 'X':
        if (current != nullptr && ++i < stream.size()) {
          current->exit_code = uint8_t(stream[i]);
          current->returned = true;
        }
        channel = nullptr;
        break;
      case 'H':
        run.limit = true;
        break;
      case 'E': run.ended = true; break;
      default: break;
    }
  }
  // The command the machine was in when a limit ended it never returned.
  if ((run.limit || stalled) && !run.commands.empty() && !run.commands.back().returned) {
    run.commands.back().hung = true;
    run.commands.back().stdout_bytes.clear();
    run.commands.back().stderr_bytes.clear();
  }
  return run;
}

Result Run(const Request& request) {
  Result result;
  boot::RunFolder folder("a20freedos");
  if (folder.path().empty()) {
    result.error = "cannot make a temporary folder";
    return result;
  }
  const fs::path dir(folder.path());
  const fs::path image = dir / "freedos.img";
  std::string config = request.config_sys;
  if (!config.empty() && config.back() != '\n') config += '\n';
  config += "SHELL=A:\\RUNSHELL.COM\n";
  std::string list;
  for (const std::string& line : request.commands) list += line + "\n";
  if (!WriteText(dir / "CONFIG.SYS", config) || !WriteText(dir / "RUNLIST.TXT", list)) {
    result.error = "cannot write the floppy's files in " + dir.string();
    return result;
  }
  std::string command = Quoted(A20_FLOPPY_SCRIPT) + " " + Quoted(image.string()) + " " +
                        Quoted(request.pieces) + " " + Quoted(A20_RUNSHELL) + " " +
                        Quoted((dir / "CONFIG.SYS").string()) + " " +
                        Quoted((dir / "RUNLIST.TXT").string());
  for (const std::string& program : request.programs) command += " " + Quoted(program);
  command += " 2> " + Quoted((dir / "floppy.err").string());
  int status = std::system(command.c_str());
  if (status != 0) {
    std::ifstream err(dir / "floppy.err");
    std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    result.error = "floppy.sh failed: " + text;
  } else {
    boot::BootLimits limits;
    limits.timeout_seconds = request.timeout_seconds;
    std::function<int(const std::string&)> limit = request.limit_seconds;
    limits.stall_seconds = [limit](const std::string& stream) {
      std::string line = RunningCommand(stream);
      return line.empty() || !limit ? 0 : limit(line);
    };
    result.boot = boot::BootImage(request.machine, image.string(), limits);
    if (!result.boot.error.empty()) result.error = result.boot.error;
    result.shell = DecodeStream(result.boot.stream, result.boot.stalled);
  }
  return result;
}

}  // namespace freedos
