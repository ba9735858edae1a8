#include "boot_machine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#ifndef A20_BOOT_LOADER
#define A20_BOOT_LOADER ""
#endif
#ifndef A20_NODE
#define A20_NODE "node"
#endif
#ifndef A20_V86_RUNNER
#define A20_V86_RUNNER ""
#endif

namespace boot {

namespace {

namespace fs = std::filesystem;

constexpr char kEsc = 0x1B;

// The image layout loader.asm reads.
constexpr size_t kSectorBytes = 512;
constexpr size_t kLoaderBytes = 5 * kSectorBytes;
constexpr size_t kParamsAt = 5 * kSectorBytes;
constexpr size_t kExeAt = 6 * kSectorBytes;
constexpr size_t kExeRoom = (63 - 5) * kSectorBytes;
constexpr size_t kFloppyBytes = 1474560;

const char* const kQemu = "qemu-system-i386";
const char* const kBochs = "bochs";
const char* const kBochsBios = "/usr/share/bochs/BIOS-bochs-latest";
const char* const kBochsVgaBios = "/usr/share/vgabios/vgabios.bin";
const char* const kSeaBios = "/usr/share/seabios/bios.bin";
const char* const kSeaVgaBios = "/usr/share/seabios/vgabios-stdvga.bin";

bool ReadBytes(const fs::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

void PutWord(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = char(value & 0xFF);
  bytes[at + 1] = char(value >> 8);
}

void PutDword(std::string& bytes, size_t at, uint32_t value) {
  PutWord(bytes, at, uint16_t(value));
  PutWord(bytes, at + 2, uint16_t(value >> 16));
}

bool OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) dir = ".";
    if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool IsQemu(const std::string& machine) { return machine.rfind("qemu-", 0) == 0; }

// QEMU's -M for a machine: its name after "qemu-"; the ISA PC without its
// 8042 (ports 60h and 64h read FFh) is isapc with i8042=off.
std::string QemuBoard(const std::string& machine) {
  if (machine == "qemu-isapc-noi8042") return "isapc,i8042=off";
  return machine.substr(5);
}
bool IsV86(const std::string& machine) { return machine == "v86"; }

// The floppy: loader, run parameters, the .EXE file.
bool BuildImage(const Request& request, const fs::path& image, std::string* error) {
  std::string loader, exe;
  std::string loader_path = request.loader.empty() ? A20_BOOT_LOADER : request.loader;
  if (!ReadBytes(loader_path, &loader) || loader.size() != kLoaderBytes) {
    *error = "no loader image of " + std::to_string(kLoaderBytes) + " bytes at " + loader_path;
    return false;
  }
  if (!ReadBytes(request.program, &exe)) {
    *error = "cannot read " + request.program;
    return false;
  }
  if (exe.size() > kExeRoom) {
    *error = request.program + " is larger than the image's room for it";
    return false;
  }
  if (request.tail.size() > 126) {
    *error = "command tail longer than 126 bytes";
    return false;
  }
  std::string bytes(kFloppyBytes, '\0');
  bytes.replace(0, loader.size(), loader);
  std::string params(kSectorBytes, '\0');
  params.replace(0, 4, "A20P");
  PutDword(params, 4, uint32_t(exe.size()));
  params[8] = char(request.a20 == A20Start::Bios  ? 0
                   : request.a20 == A20Start::On  ? 1
                   : request.a20 == A20Start::Off ? 2
                                                  : 3);
  params[9] = char(request.xms == XmsGate::None ? 0 : request.xms == XmsGate::Kbc ? 1 : 2);
  params[10] = char(request.preset_tick ? 1 : 0);
  PutDword(params, 12, request.tick);
  PutWord(params, 16, request.upper_halves);
  params[0x80] = char(request.tail.size());
  params.replace(0x81, request.tail.size(), request.tail);
  params[0x81 + request.tail.size()] = '\r';
  bytes.replace(kParamsAt, params.size(), params);
  bytes.replace(kExeAt, exe.size(), exe);
  if (!WriteBytes(image, bytes)) {
    *error = "cannot write " + image.string();
    return false;
  }
  return true;
}

// QEMU's clock: by default from the instruction count (128 ns each, about
// 7.8 million a second), so a run's timing does not hang on the host's load
// and a halt skips ahead to the next timer tick; or the host's clock.
std::vector<std::string> QemuCommand(const std::string& board, const fs::path& image,
                                     const fs::path& stream, bool host_clock) {
  std::vector<std::string> command = {kQemu, "-M", board, "-accel", "tcg"};
  if (!host_clock) {
    command.push_back("-icount");
    command.push_back("shift=7,sleep=off");
  }
  std::vector<std::string> rest = {"-m", "32",
          "-display", "none", "-monitor", "none", "-serial", "none", "-parallel", "none",
          "-net", "none", "-no-reboot",
          "-drive", "file=" + image.string() + ",format=raw,if=floppy", "-boot", "a",
          "-chardev", "file,id=debugport,path=" + stream.string(),
          "-device", "isa-debugcon,iobase=0xe9,chardev=debugport",
          "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"};
  command.insert(command.end(), rest.begin(), rest.end());
  return command;
}

// Bochs: its debugger comes up first in Debian's build, so a command file
// continues and quits; port E9h goes to its standard output.
bool WriteBochsFiles(const fs::path& dir, const fs::path& image, std::string* error) {
  std::ostringstream rc;
  rc << "megs: 32\n"
     << "cpu: model=pentium\n"
     << "romimage: file=" << kBochsBios << "\n"
     << "vgaromimage: file=" << kBochsVgaBios << "\n"
     << "floppya: 1_44=" << image.string() << ", status=inserted\n"
     << "boot: floppy\n"
     << "display_library: sdl2\n"
     << "port_e9_hack: enabled=1\n"
     << "log: " << (dir / "bochs.log").string() << "\n"
     << "panic: action=fatal\n"
     << "error: action=report\n"
     << "info: action=ignore\n"
     << "debug: action=ignore\n"
     << "clock: sync=none, time0=local\n"
     << "mouse: enabled=0\n"
     << "speaker: enabled=0\n";
  if (!WriteBytes(dir / "bochsrc", rc.str()) || !WriteBytes(dir / "bochs.cmd", "c\nquit\n")) {
    *error = "cannot write the Bochs configuration";
    return false;
  }
  return true;
}

// Runs the emulator with its standard output and error in files; false when
// it had to be stopped at the time limit, or because `watched` stood still
// longer than stall_limit says for what it holds (*stalled then true).
bool RunEmulator(const std::vector<std::string>& command, const fs::path& out,
                 const fs::path& err, int timeout_seconds, int* status,
                 const fs::path& watched = fs::path(),
                 const std::function<int(const std::string&)>& stall_limit = nullptr,
                 bool* stalled = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    int in_fd = open("/dev/null", O_RDONLY);
    int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) {
    *status = -1;
    return true;
  }
  auto now = std::chrono::steady_clock::now();
  auto deadline = now + std::chrono::seconds(timeout_seconds);
  auto moved = now;
  std::uintmax_t watched_bytes = 0;
  int stall_seconds = stall_limit ? stall_limit("") : 0;
  for (;;) {
    pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid) return true;
    now = std::chrono::steady_clock::now();
    if (stall_limit) {
      std::error_code ignored;
      std::uintmax_t bytes = fs::file_size(watched, ignored);
      if (ignored) bytes = 0;
      if (bytes != watched_bytes) {
        watched_bytes = bytes;
        moved = now;
        std::string so_far;
        ReadBytes(watched, &so_far);
        stall_seconds = stall_limit(so_far);
      }
    }
    bool stood_still = stall_seconds > 0 && now > moved + std::chrono::seconds(stall_seconds);
    if (now > deadline || stood_still) {
      if (stood_still && stalled != nullptr) *stalled = true;
      kill(pid, SIGKILL);
      waitpid(pid, status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int HexField(const std::string& text) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 16);
  return end != nullptr && *end == '\0' && !text.empty() ? int(value) : -1;
}

// "start: a20=on port92=02 keys=0 tick=0014D5CE midnight=00 ..."
State ParseState(const std::string& line) {
  State state;
  std::istringstream words(line);
  std::string word;
  words >> word;  // the label
  int fields = 0;
  while (words >> word) {
    size_t equals = word.find('=');
    if (equals == std::string::npos) continue;
    std::string key = word.substr(0, equals), value = word.substr(equals + 1);
    ++fields;
    if (key == "a20") {
      state.line_on = value == "on";
    } else if (key == "port92") {
      state.port92 = HexField(value);
    } else if (key == "keys") {
      state.keys = std::atoi(value.c_str());
    } else if (key == "tick") {
      state.tick = uint32_t(std::strtoul(value.c_str(), nullptr, 16));
    } else if (key == "midnight") {
      state.midnight = HexField(value);
    } else if (key == "kbc-cmd") {
      state.kbc_command = HexField(value);
    } else if (key == "kbc-out") {
      state.kbc_output = HexField(value);
    }
  }
  state.valid = fields >= 5;
  return state;
}

// Boots `image` on the machine's emulator, its own files in `dir`: QEMU
// writes the debug port's stream to a file, Bochs and v86 to their standard
// output. Fills everything in *boot but `error`, which says why the
// emulator could not be started.
void Launch(const std::string& machine, const fs::path& dir, const fs::path& image,
            bool host_clock, const BootLimits& limits, Boot* boot) {
  const fs::path stream = dir / "debugport.bin", out = dir / "emulator.out",
                 err = dir / "emulator.err";
  std::vector<std::string> command;
  if (IsQemu(machine)) {
    command = QemuCommand(QemuBoard(machine), image, stream, host_clock);
  } else if (IsV86(machine)) {
    command = {A20_NODE, A20_V86_RUNNER, image.string()};
  } else {
    if (!WriteBochsFiles(dir, image, &boot->error)) return;
    command = {kBochs, "-q", "-f", (dir / "bochsrc").string(), "-rc",
               (dir / "bochs.cmd").string()};
  }
  const fs::path& written = IsQemu(machine) ? stream : out;
  auto began = std::chrono::steady_clock::now();
  boot->finished = RunEmulator(command, out, err, limits.timeout_seconds, &boot->status,
                               written, limits.stall_seconds, &boot->stalled);
  boot->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ReadBytes(written, &boot->stream);
  ReadBytes(err, &boot->emulator_error);
  if (boot->emulator_error.size() > 2000) boot->emulator_error.resize(2000);
  boot->emulator_error = command[0] + ", exit status " +
                         std::to_string(WIFEXITED(boot->status) ? WEXITSTATUS(boot->status) : -1) +
                         "\n" + boot->emulator_error;
}

}  // namespace

const std::vector<Machine>& Machines() {
  static const std::vector<Machine> machines = {
      {"qemu-pc", "QEMU 7.2 pc (i440FX, SeaBIOS)"},
      {"qemu-isapc", "QEMU 7.2 isapc (ISA PC, SeaBIOS)"},
      {"qemu-isapc-noi8042", "QEMU 7.2 isapc,i8042=off (ISA PC without 8042, SeaBIOS)"},
      {"qemu-q35", "QEMU 7.2 q35 (ICH9, SeaBIOS)"},
      {"bochs", "Bochs 2.7 (Pentium, Bochs BIOS)"},
      {"v86", "v86 0.5.462 (SeaBIOS)"},
  };
  return machines;
}

const Machine* FindMachine(const std::string& id) {
  for (const Machine& machine : Machines()) {
    if (id == machine.id) return &machine;
  }
  return nullptr;
}

bool EmulatorInstalled(const std::string& machine) {
  if (IsQemu(machine)) return OnPath(kQemu);
  if (IsV86(machine)) {
    return access(A20_NODE, X_OK) == 0 && access(A20_V86_RUNNER, R_OK) == 0 &&
           access(kSeaBios, R_OK) == 0 && access(kSeaVgaBios, R_OK) == 0;
  }
  return OnPath(kBochs) && access(kBochsBios, R_OK) == 0 && access(kBochsVgaBios, R_OK) == 0;
}

std::string TailOf(const std::string& args) { return args.empty() ? "" : " " + args; }

void DecodeStream(const std::string& stream, Result* result) {
  size_t start = stream.find(std::string{kEsc, 'S'});
  if (start == std::string::npos) {
    result->error = "the loader's stream never started";
    return;
  }
  std::string* channel = nullptr;
  bool exited = false, stopped = false, ended = false;
  for (size_t i = start + 2; i < stream.size() && !ended; ++i) {
    char c = stream[i];
    if (c != kEsc) {
      if (channel != nullptr) *channel += c;
      continue;
    }
    if (++i >= stream.size()) break;
    switch (stream[i]) {
      case '1': channel = &result->stdout_bytes; break;
      case '2': channel = &result->stderr_bytes; break;
      case 'L': channel = &result->loader_text; break;
      case kEsc:
        if (channel != nullptr) *channel += kEsc;
        break;
      case 'X':
        if (++i < stream.size()) {
          result->exit_code = uint8_t(stream[i]);
          exited = true;
        }
        break;
      case 'F': stopped = true; break;
      case 'E': ended = true; break;
      default: break;
    }
  }
  std::istringstream lines(result->loader_text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("start:", 0) == 0) result->start = ParseState(line);
    if (line.rfind("end:", 0) == 0) result->end = ParseState(line);
  }
  if (stopped) {
    result->error = "the loader stopped the run: " + result->loader_text;
  } else if (!ended) {
    result->error = "the machine stopped before the loader's end mark";
  } else if (!exited) {
    result->error = "no exit code in the loader's stream";
  } else {
    result->ran = true;
  }
}

RunFolder::RunFolder(const std::string& prefix) {
  std::string name = "/tmp/" + prefix + ".XXXXXX";
  if (mkdtemp(name.data()) != nullptr) path_ = name;
}

RunFolder::~RunFolder() {
  std::error_code ignored;
  if (!path_.empty() && std::getenv("A20_BOOT_KEEP") == nullptr) fs::remove_all(path_, ignored);
}

Boot BootImage(const std::string& machine, const std::string& image, const BootLimits& limits) {
  Boot boot;
  if (FindMachine(machine) == nullptr || IsV86(machine)) {
    boot.error = "no floppy boot on machine " + machine;
    return boot;
  }
  RunFolder dir("a20boot");
  if (dir.path().empty()) {
    boot.error = "cannot make a temporary folder";
    return boot;
  }
  Launch(machine, dir.path(), image, false, limits, &boot);
  return boot;
}

Result Run(const Request& request) {
  Result result;
  if (FindMachine(request.machine) == nullptr) {
    result.error = "unknown machine " + request.machine;
    return result;
  }
  RunFolder dir("a20boot");
  if (dir.path().empty()) {
    result.error = "cannot make a temporary folder";
    return result;
  }
  const fs::path image = fs::path(dir.path()) / "floppy.img";
  if (!BuildImage(request, image, &result.error)) return result;
  BootLimits limits;
  limits.timeout_seconds = request.timeout_seconds;
  Boot boot;
  Launch(request.machine, dir.path(), image, request.host_clock, limits, &boot);
  if (!boot.error.empty()) {
    result.error = boot.error;
    return result;
  }
  result.seconds = boot.seconds;
  DecodeStream(boot.stream, &result);
  if (!boot.finished) {
    result.ran = false;
    result.error = "stopped after " + std::to_string(request.timeout_seconds) + " s; " +
                   (result.error.empty() ? "the program had ended" : result.error);
  }
  if (!result.ran) result.error += "\nemulator: " + boot.emulator_error;
  return result;
}

}  // namespace boot
