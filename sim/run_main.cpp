// a20sim-run: runs one program of the toolkit on the simulated PC.
//   a20sim-run [machine options] PROGRAM [ARGS...]
// The program's standard output and standard error come out as it wrote
// them; the exit status is its exit code.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "description.h"
#include "host.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: a20sim-run [machine options] PROGRAM [ARGS...]\n"
               "programs: %s\n"
               "machine options:\n%s"
               "  --trace=FILE              write the port accesses to FILE\n",
               sim::ProgramNames().c_str(), sim::MachineOptionsHelp().c_str());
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
    return 2;
  }
  const sim::Program* program = sim::FindProgram(argv[i]);
  if (program == nullptr) {
    std::fprintf(stderr, "a20sim-run: no program %s (programs: %s)\n", argv[i],
                 sim::ProgramNames().c_str());
    return 2;
  }
  sim::Pc pc;
  std::string error;
  if (!sim::BuildMachine(pc, options, &error)) {
    std::fprintf(stderr, "a20sim-run: %s\n", error.c_str());
    return 2;
  }
  std::vector<std::string> words(argv + i + 1, argv + argc);
  sim::SetCommandLine(pc, words);

  sim::RunResult result = sim::RunProgram(pc, program->entry);
  for (const sim::ConsoleWrite& write : pc.console.writes) {
    std::FILE* stream = write.handle == 2 ? stderr : stdout;
    std::fwrite(write.bytes.data(), 1, write.bytes.size(), stream);
    std::fflush(stream);
  }
  if (!trace_file.empty()) {
    std::ofstream trace(trace_file);
    for (const sim::PortAccess& access : pc.trace) {
      char line[32];
      std::snprintf(line, sizeof line, "%s %02Xh %02Xh\n", access.write ? "out" : "in",
                    access.port, access.value);
      trace << line;
    }
  }
  if (!result.fault.empty()) {
    std::fprintf(stderr, "a20sim-run: machine fault: %s\n", result.fault.c_str());
    return 3;
  }
  if (!result.interrupts_on_at_exit) {
    std::fprintf(stderr, "a20sim-run: the program left interrupts off\n");
    return 3;
  }
  return result.exit_code;
}
