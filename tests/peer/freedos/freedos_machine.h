// A real DOS on QEMU and Bochs: FreeDOS's kernel booted from a floppy with
// an XMS driver (HimemX) or a memory manager (Jemm386, JemmEx) from
// CONFIG.SYS, and the project's own shell (runshell.asm) as SHELL=, which
// runs a list of command lines and sends what each did through port E9h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "boot_machine.h"

namespace freedos {

// The files a FreeDOS floppy is made of, from the pieces folder.
const std::vector<std::string>& PieceNames();

// What the folder lacks of the pieces ("" when it has them all).
std::string MissingPieces(const std::string& folder);

// One command line as the shell ran it.
struct CommandRun {
  std::string line;          // as listed, e.g. "TALMORE D"
  bool returned = false;     // the program ended and its exit code is known
  bool hung = false;         // a time limit ended the machine during it
  int exit_code = -1;
  std::string stdout_bytes;  // what it wrote to handle 1
  std::string stderr_bytes;  // ... and to handle 2
  int line_on = -1;          // the wrap test right after it returned
  int port92 = -1;           // port 92h as read then
};

struct ShellRun {
  bool started = false;       // the shell's start mark came
  bool ended = false;         // its end mark came: the list is done or the limit hit
  bool limit = false;         // the shell's own time limit ended a program
  std::string shell_text;     // the shell's own lines (faults)
  std::vector<CommandRun> commands;
};

// Splits the shell's stream; `stalled` says the host ended the machine
// because the stream stood still (a program that hangs with interrupts
// off): the command then running hung.
ShellRun DecodeStream(const std::string& stream, bool stalled);

// The default limit: 30 s (a command takes well under 1 s on an idle
// host, a whole boot up to 14 s under the full suite's load), and 600 s for
// VARNOSK, whose 55-tick measurements make hundreds of thousands of driver
// calls (under Jemm386 on QEMU's translated code each takes microseconds:
// 12 s for one run on an idle host, a boot with two of them 93 s under load).
int DefaultLimit(const std::string& line);

// The command line running at the end of a stream: the text after its last
// ESC 'B', "" when none is running.
std::string RunningCommand(const std::string& stream);

struct Request {
  std::string machine = "qemu-pc";   // qemu-pc, qemu-isapc, qemu-q35, bochs
  std::string pieces;                // the FreeDOS pieces folder
  std::string config_sys;            // CONFIG.SYS without the SHELL= line
  std::vector<std::string> commands; // the list, one command line each
  std::vector<std::string> programs; // .EXE files to put on the floppy
  // A command that has not returned after this long never will: the
  // limit for a command line, in seconds of the host's clock.
  std::function<int(const std::string& line)> limit_seconds = DefaultLimit;
  int timeout_seconds = 1500;
};

struct Result {
  ShellRun shell;
  boot::Boot boot;
  std::string error;  // the floppy could not be made or the machine not booted
};

Result Run(const Request& request);

}  // namespace freedos
