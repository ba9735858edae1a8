// The command line of the two run commands, a20sim-run (the host build on
// the simulated PC) and a20rig-run (the real .EXE on the PC rig):
//   [machine options] [run options] PROGRAM [ARGS...]
// Machine options build the PC (sim/description.h); the run options are
// --trace, which both take, and each command's own (the rig's, rig/
// command_options.h). Both mains are RunCommandMain with what differs
// between them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "description.h"
#include "host.h"
#include "pc.h"

namespace runner {

struct RunCommand {
  std::vector<std::string> machine;  // the machine options, in order
  std::string trace_file;            // --trace: empty for none
  std::string program;
  std::vector<std::string> words;    // the program's command line
};

struct RunOption {
  sim::OptionHelp text;  // values empty: a flag, given without "="
  // Takes the value after "=" (empty for a flag); false for one it cannot.
  std::function<bool(const std::string& value)> apply;
  // The values a bounded number may take ("from 0 to 54925493"), said after
  // a value it refuses; empty for the others.
  std::string range = "";
};

// The options both commands take (--trace), setting that command line.
std::vector<RunOption> CommonRunOptions(RunCommand& command);

// What a run command does with a built PC.
struct RunCommandSpec {
  const char* name;  // "a20sim-run", the start of every last line
  // The synopsis and what PROGRAM is, the first lines of the help.
  std::string usage;
  // The command's own options after the common ones, in the help's order;
  // each sets what the command's other parts read.
  std::vector<RunOption> own_options;
  const char* own_options_title = "run options";
  // Finds the program before the machine is built: false with a message
  // for a usage error.
  std::function<bool(const RunCommand& command, std::string* error)> find;
  // Runs it on the built PC, its command line set: false with a message
  // for a usage error (an .EXE the rig refuses).
  std::function<bool(sim::Pc& pc, const RunCommand& command, sim::RunResult* result,
                     std::string* error)>
      run;
  // After the console and the trace: the command's own reports, if any.
  std::function<void(const sim::Pc& pc)> report;
};

// The help of a list of run options.
std::string RunOptionsHelp(const std::vector<RunOption>& options);

// The build's dos folder, where the .EXE of each program is: beside the
// running command, else the folder the build named (built_in).
std::string DosDir(const char* built_in);

// The main of a run command: its exit status.
int RunCommandMain(int argc, char** argv, const RunCommandSpec& spec);

}  // namespace runner
