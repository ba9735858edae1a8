// One DOS program on a bare PC BIOS: QEMU (SeaBIOS) or Bochs boots a floppy
// image with the project's loader (loader.asm), which loads the .EXE as DOS
// does, serves its DOS calls, and hands its output and exit code back
// through the debug port E9h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace boot {

// The machines the loader runs on.
struct Machine {
  const char* id;     // qemu-pc, qemu-isapc, qemu-q35, bochs
  const char* title;  // for people: emulator, board, BIOS
};
const std::vector<Machine>& Machines();
const Machine* FindMachine(const std::string& id);

// A20 at the program's start: as the BIOS left it, or set by the loader
// (both gates on or off; KbcLast: port 92h cleared, then the 8042 set).
enum class A20Start { Bios, On, Off, KbcLast };
enum class XmsGate { None, Kbc, Port92 };  // the loader's stand-in XMS driver

struct Request {
  std::string machine = "qemu-pc";
  std::string program;  // path of the .EXE
  std::string tail;     // the command tail as DOS would store it, e.g. " E /AT"
  A20Start a20 = A20Start::Bios;
  XmsGate xms = XmsGate::Kbc;
  bool preset_tick = false;
  uint32_t tick = 0;
  uint16_t upper_halves = 0xDEAD;  // upper halves of the 32-bit registers at entry
  bool host_clock = false;  // QEMU: time from the host's clock, not the instruction count
  int timeout_seconds = 120;
  std::string loader;  // LOADER.BIN; empty: the one the build made
};

// What the machine showed, as the loader saw it: the state line before the
// program started and the one after it ended.
struct State {
  bool line_on = false;  // the wrap test: FFFF:0500 is not 0000:04F0
  int port92 = -1;
  int keys = -1;         // keys waiting in the BIOS keyboard buffer
  uint32_t tick = 0;
  int midnight = -1;     // the BIOS midnight flag, 0040:0070
  int kbc_command = -1;  // the 8042 command byte (end state only)
  int kbc_output = -1;   // the 8042 output port (end state only)
  bool valid = false;
};

struct Result {
  bool ran = false;           // the program ran to its exit; exit_code is its code
  int exit_code = -1;
  std::string stdout_bytes;   // what went to DOS handle 1
  std::string stderr_bytes;   // what went to DOS handle 2
  std::string loader_text;    // the loader's own lines
  State start, end;
  std::string error;          // why the run did not complete (empty when ran)
  double seconds = 0;         // wall time of the emulator
};

Result Run(const Request& request);

// The command tail DOS builds from a line's arguments: " ARGS" or empty.
std::string TailOf(const std::string& args);

// Splits the loader's debug port stream (exposed for its tests).
void DecodeStream(const std::string& stream, Result* result);

// A floppy image of one's own booted on QEMU or Bochs (not v86), with the
// debug port E9h's stream as the result: the machine runs until it powers
// itself off, or until a limit ends it.
struct BootLimits {
  int timeout_seconds = 120;  // the whole run
  // How long the stream may stand still, given what it holds so far (0 or
  // none: no limit).
  std::function<int(const std::string& stream)> stall_seconds;
};
struct Boot {
  std::string stream;          // what reached port E9h
  bool finished = false;       // the emulator ended by itself
  bool stalled = false;        // ended because the stream stood still
  int status = -1;             // the emulator's wait status
  double seconds = 0;          // wall time of the emulator
  std::string emulator_error;  // its command and standard error
  std::string error;           // why it could not be started
};
Boot BootImage(const std::string& machine, const std::string& image, const BootLimits& limits);

// A run's own folder, /tmp/<prefix>.XXXXXX, for the floppy image and the
// emulator's files; removed with all it holds when the object goes, unless
// A20_BOOT_KEEP is set (to look at them after the run).
class RunFolder {
 public:
  explicit RunFolder(const std::string& prefix);
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::string& path() const { return path_; }  // empty: it could not be made

 private:
  std::string path_;
};

// Whether the emulator a machine needs is installed.
bool EmulatorInstalled(const std::string& machine);

}  // namespace boot
