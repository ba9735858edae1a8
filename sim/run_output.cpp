#include "run_output.h"

#include <cstdio>
#include <fstream>

namespace sim {

void ReplayConsole(const Pc& pc) {
  for (const ConsoleWrite& write : pc.console.writes) {
    std::FILE* stream = write.handle == 2 ? stderr : stdout;
    std::fwrite(write.bytes.data(), 1, write.bytes.size(), stream);
    std::fflush(stream);
  }
}

void WriteTraceFile(const Pc& pc, const std::string& path) {
  std::ofstream trace(path);
  for (const PortAccess& access : pc.trace) {
    char line[32];
    std::snprintf(line, sizeof line, "%s %02Xh %02Xh\n", access.write ? "out" : "in",
                  access.port, access.value);
    trace << line;
  }
}

int RunExitStatus(const char* command, const std::string& fault,
                  bool interrupts_on_at_exit, int exit_code) {
  if (!fault.empty()) {
    std::fprintf(stderr, "%s: machine fault: %s\n", command, fault.c_str());
    return 3;
  }
  if (!interrupts_on_at_exit) {
    std::fprintf(stderr, "%s: the program left interrupts off\n", command);
    return 3;
  }
  return exit_code;
}

}  // namespace sim
