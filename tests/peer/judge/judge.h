// The one rule every peer row is judged by: the emulator prints what the
// simulated PC wired as that emulator prints, row for row. A row names the
// emulator's settings, the machine description that reproduces them on the
// simulated PC and the commands (one, or a session of several on one
// machine, its state carrying over); the judge runs the programs there (the
// host build, which prints what the shipped .EXE prints) and compares. The
// same commands on the simulated PC wired as a real AT (the two gates ORed)
// tell where the emulator differs from real hardware: that sentence is
// derived from the two screens, never typed.
#pragma once

#include <string>
#include <vector>

namespace judge {

// What a peer showed for one command: its raw capture.
struct Capture {
  std::string stdout_bytes;
  std::string stderr_bytes;
  bool stderr_known = true;  // false where the peer cannot see standard error
  int exit_code = -1;
  // The program never returned: the machine was ended at a time limit, so
  // nothing it wrote and no exit code is known. The simulated PC must end
  // the same command with a machine fault.
  bool hung = false;
  // The machine after the program, where the peer can tell it (the boot
  // loader's end line); unknown fields stay -1.
  int line_on = -1;     // the wrap test
  int port92_bit = -1;  // port 92h bit 1
  int kbc_bit = -1;     // the 8042 output port bit 1 (D0h)
};

struct Command {
  std::string program;  // TALMORE, ...
  std::string args;     // as typed after the program name
};

// The two descriptions of the simulated PC a row is judged by.
struct Machines {
  std::string wired;    // the simulated PC wired as the emulator
  std::string real;     // the same machine as a real AT
  std::string real_title = "a real AT (the 8042 and port 92h gates ORed)";
  std::string peer_title;  // the emulator, for the derived sentence
};

// One row: one command on a fresh machine.
struct Row : Command, Machines {};

// The simulated PC's runs of a session's commands, one after the other on
// one machine; a description the simulated PC refuses gives no captures.
std::vector<Capture> Simulate(const std::string& description,
                              const std::vector<Command>& session, std::string* error);

struct Verdict {
  std::vector<std::string> faults;  // empty: the peer showed what the wired PC shows
  std::string differs;              // empty: a real AT shows the same
  Capture wired, real;
};

// Judges a capture: output (the driver's entry address by form, VARNOSK's
// counts by form), standard error, exit code, and the machine at the end
// where the capture knows it.
Verdict Judge(const Row& row, const Capture& peer);

// Judges a session: one verdict per command, in order.
std::vector<Verdict> JudgeSession(const Machines& machines, const std::vector<Command>& session,
                                  const std::vector<Capture>& peer);

// The output without what differs between any two machines by nature: the
// XMS driver's entry address and VARNOSK's counts.
std::string Comparable(const std::string& out);

}  // namespace judge
