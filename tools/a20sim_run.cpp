// a20sim-run: runs one program of the toolkit on the simulated PC.
//   a20sim-run [machine options] PROGRAM [ARGS...]
// The program's standard output and standard error come out as it wrote
// them; the exit status is its exit code, 3 when the machine stopped the
// run and 2 when it could not start (each said in a last line on both
// streams, see sim/run_output.h).
#include <cstdio>
#include <string>
#include <vector>

#include "description.h"
#include "host.h"
#include "programs.h"
#include "run_output.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: a20sim-run [machine options] PROGRAM [ARGS...]\n"
               "programs: %s\n"
               "machine options:\n%s%s",
               ProgramNames().c_str(), sim::MachineOptionsHelp().c_str(),
               sim::RunCommandOptionsHelp().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> options;
  std::string trace_file;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    std::string option = argv[i];
    if (option == "--help") {
      Usage();
      return 0;
    }
    if (option.rfind("--trace=", 0) == 0) {
      trace_file = option.substr(8);
    } else {
      options.push_back(option);
    }
  }
  if (i >= argc) {
    Usage();
    return sim::UsageError("a20sim-run", "no program named");
  }
  const Program* program = FindProgram(argv[i]);
  if (program == nullptr) {
    return sim::UsageError("a20sim-run", std::string("no program ") + argv[i] +
                                              " (programs: " + ProgramNames() + ")");
  }
  sim::Pc pc;
  std::string error;
  if (!sim::BuildMachine(pc, options, &error)) {
    return sim::UsageError("a20sim-run", error);
  }
  std::vector<std::string> words(argv + i + 1, argv + argc);
  sim::SetCommandLine(pc, words);

  sim::RunResult result = sim::RunProgram(pc, program->entry);
  sim::ReplayConsole(pc);
  if (!trace_file.empty()) sim::WriteTraceFile(pc, trace_file);
  return sim::RunExitStatus("a20sim-run", result.fault, result.interrupts_on_at_exit,
                            result.exit_code);
}
