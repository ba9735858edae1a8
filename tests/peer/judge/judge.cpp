#include "judge.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <regex>
#include <sstream>

#ifndef A20_RIG_RUN
#error "A20_RIG_RUN must name a20rig-run"
#endif
#ifndef A20_PEER_DOS_DIR
#error "A20_PEER_DOS_DIR must name the build's folder of DOS programs"
#endif

namespace judge {

namespace {

const std::regex kAddressLine("XMS Function Addr: [0-9A-F]{4}:[0-9A-F]{4}");
const std::regex kCountText("[0-9]+ in [0-9]+\\.[0-9]+ seconds");
// VARNOSK's line as a machine must write it: N a multiple of 10, S the 55
// or 56 ticks of a measurement.
const std::regex kCountLine("[1-9][0-9]*0 in 3\\.0(21|76) seconds");

std::string Quote(const std::string& word) { return "'" + word + "'"; }

// Runs a command, its standard output and error into two strings.
int RunCapturing(const std::string& command, std::string* out, std::string* err) {
  char err_path[] = "/tmp/a20judge.XXXXXX";
  int fd = mkstemp(err_path);
  if (fd < 0) return -1;
  FILE* pipe = popen((command + " 2>" + err_path).c_str(), "r");
  int status = -1;
  if (pipe != nullptr) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, got);
    status = pclose(pipe);
  }
  FILE* errors = fdopen(fd, "rb");
  if (errors != nullptr) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, errors)) > 0) err->append(buffer, got);
    std::fclose(errors);
  }
  std::remove(err_path);
  return status;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Command(const Row& row) { return row.args.empty() ? row.program : row.program + " " + row.args; }

// The first line where two screens part, as a sentence.
std::string Parting(const Row& row, const Capture& real, const Capture& peer) {
  std::vector<std::string> a = Lines(Comparable(real.stdout_bytes)),
                           b = Lines(Comparable(peer.stdout_bytes));
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::string sentence = "On " + row.real_title + ", " + Command(row);
  if (i < a.size() || i < b.size()) {
    std::string theirs = i < a.size() ? "\"" + a[i] + "\"" : "nothing more";
    std::string ours = i < b.size() ? "\"" + b[i] + "\"" : "nothing more";
    return sentence + " shows " + theirs + " where " + row.peer_title + " shows " + ours + ".";
  }
  return sentence + " ends with exit code " + std::to_string(real.exit_code) + " where " +
         row.peer_title + " ends with " + std::to_string(peer.exit_code) + ".";
}

bool SameScreen(const Capture& a, const Capture& b) {
  return Comparable(a.stdout_bytes) == Comparable(b.stdout_bytes) && a.exit_code == b.exit_code;
}

void Compare(std::vector<std::string>& faults, const char* what, int peer, int wired) {
  if (peer < 0 || wired < 0 || peer == wired) return;
  faults.push_back(std::string(what) + " at the end: " + std::to_string(peer) +
                   ", the wired simulated PC: " + std::to_string(wired));
}

}  // namespace

std::string Comparable(const std::string& out) {
  std::string text = std::regex_replace(out, kAddressLine, "XMS Function Addr: SEG:OFF");
  return std::regex_replace(text, kCountText, "COUNT");
}

// "A20 line on, port 92h 00h, 8042 output port DDh, interrupts on", the
// rig's first state line on standard error after the program's own.
Capture Simulate(const std::string& description, const Row& row) {
  Capture capture;
  std::string command = Quote(A20_RIG_RUN) + " " + description + " --state " +
                        Quote(std::string(A20_PEER_DOS_DIR) + "/" + row.program + ".EXE");
  if (!row.args.empty()) command += " " + row.args;
  std::string err;
  int status = RunCapturing(command, &capture.stdout_bytes, &err);
  capture.exit_code = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  size_t state = err.rfind("A20 line ");
  if (state != std::string::npos && (state == 0 || err[state - 1] == '\n')) {
    capture.stderr_bytes = err.substr(0, state);
    std::smatch m;
    std::string line = err.substr(state, err.find('\n', state) - state);
    if (std::regex_search(line, m, std::regex("A20 line (on|off), port 92h ([0-9A-F]{2})h, "
                                              "8042 output port ([0-9A-F]{2})h"))) {
      capture.line_on = m[1] == "on";
      capture.port92_bit = (std::stoi(m[2], nullptr, 16) >> 1) & 1;
      capture.kbc_bit = (std::stoi(m[3], nullptr, 16) >> 1) & 1;
      // The rig shows the registers; on one latch both read back the line.
      if (description.find("--a20-gates=one-latch") != std::string::npos) {
        capture.port92_bit = capture.kbc_bit = capture.line_on;
      }
    }
  } else {
    capture.stderr_bytes = err;
  }
  return capture;
}

Verdict Judge(const Row& row, const Capture& peer) {
  Verdict verdict;
  verdict.wired = Simulate(row.wired, row);
  verdict.real = Simulate(row.real, row);
  std::vector<std::string>& faults = verdict.faults;
  if (verdict.wired.line_on < 0) {
    faults.push_back("the simulated PC (" + row.wired + ") did not run " + Command(row) + ": " +
                     verdict.wired.stderr_bytes);
    return verdict;
  }
  std::string ours = Comparable(peer.stdout_bytes), wired = Comparable(verdict.wired.stdout_bytes);
  if (ours != wired) {
    faults.push_back("standard output differs from the simulated PC wired as the emulator (" +
                     row.wired + "):\n--- emulator\n" + ours + "--- simulated PC\n" + wired);
  }
  for (const std::string& line : Lines(peer.stdout_bytes)) {
    if (line.rfind("XMS Function Addr: ", 0) == 0 && !std::regex_match(line, kAddressLine)) {
      faults.push_back("not an entry address: " + line);
    }
    if (std::regex_search(line, kCountText) && !std::regex_match(line, kCountLine)) {
      faults.push_back("not a count of 55 ticks: " + line);
    }
  }
  if (peer.stderr_bytes != verdict.wired.stderr_bytes) {
    faults.push_back("standard error \"" + peer.stderr_bytes + "\", the simulated PC's \"" +
                     verdict.wired.stderr_bytes + "\"");
  }
  if (peer.exit_code != verdict.wired.exit_code) {
    faults.push_back("exit code " + std::to_string(peer.exit_code) + ", the simulated PC's " +
                     std::to_string(verdict.wired.exit_code));
  }
  Compare(faults, "the A20 line", peer.line_on, verdict.wired.line_on);
  Compare(faults, "port 92h bit 1", peer.port92_bit, verdict.wired.port92_bit);
  Compare(faults, "the 8042 output port bit 1", peer.kbc_bit, verdict.wired.kbc_bit);
  if (!SameScreen(verdict.real, peer)) verdict.differs = Parting(row, verdict.real, peer);
  return verdict;
}

}  // namespace judge
