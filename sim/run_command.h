// The command line of the two run commands, a20sim-run (the host build on
// the simulated PC) and a20rig-run (the real .EXE on the PC rig):
//   [machine options] [run options] PROGRAM [ARGS...]
// Machine options build the PC (description.h); the run commands' own
// options are the rows of one table here, parsed once for both, and both
// mains are RunCommandMain with what differs between them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "description.h"
#include "host.h"
#include "pc.h"

namespace sim {

// How far the rig lets a run go, and what each instruction costs.
struct RigLimits {
  // A run that has not ended after this many instructions is stopped.
  uint64_t instruction_budget = 500000000;
  // Virtual time per instruction, on top of what the devices charge: about
  // a 386 at 33 MHz.
  uint64_t instruction_ns = 100;
};

struct RunCommand {
  std::vector<std::string> machine;  // the machine options, in order
  std::string trace_file;            // --trace: empty for none
  bool count = false;                // --count (rig)
  bool state = false;                // --state (rig)
  RigLimits limits;                  // --budget, --instruction-ns (rig)
  std::string program;
  std::vector<std::string> words;    // the program's command line
};

struct RunOption {
  OptionHelp text;  // values empty: a flag, given without "="
  bool rig_only;
  // Takes the value after "=" (empty for a flag); false for one it cannot.
  std::function<bool(RunCommand& command, const std::string& value)> apply;
};

// Every run option, in the order the help lists them.
const std::vector<RunOption>& RunOptions();

// The help of the run options the rig takes, or a20sim-run.
std::string RunOptionsHelp(bool rig);

// What a run command does with a built PC.
struct RunCommandSpec {
  const char* name;  // "a20sim-run", the start of every last line
  bool rig;          // takes the rig's options too
  // The synopsis and what PROGRAM is, the first lines of the help.
  std::string usage;
  // Finds the program before the machine is built: false with a message
  // for a usage error.
  std::function<bool(const RunCommand& command, std::string* error)> find;
  // Runs it on the built PC, its command line set: false with a message
  // for a usage error (an .EXE the rig refuses).
  std::function<bool(Pc& pc, const RunCommand& command, RunResult* result,
                     std::string* error)>
      run;
  // After the console and the trace: the rig's own reports, if any.
  std::function<void(const Pc& pc, const RunCommand& command)> report;
};

// The main of a run command: its exit status.
int RunCommandMain(int argc, char** argv, const RunCommandSpec& spec);

}  // namespace sim
