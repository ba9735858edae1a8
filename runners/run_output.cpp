#include "run_output.h"

#include <cstdio>

namespace runner {

void ReplayConsole(const sim::Pc& pc) {
  for (const sim::ConsoleWrite& write : pc.console.writes) {
    std::FILE* stream = write.handle == 2 ? stderr : stdout;
    std::fwrite(write.bytes.data(), 1, write.bytes.size(), stream);
    std::fflush(stream);
  }
}

void WriteTrace(const sim::Pc& pc, std::ostream& trace) {
  size_t driver = 0;
  auto driver_accesses_before = [&](size_t position) {
    for (; driver < pc.driver_trace.size() && pc.driver_trace[driver].position <= position;
         ++driver) {
      const sim::DriverPortAccess& entry = pc.driver_trace[driver];
      trace << sim::BusMasterName(entry.by) << " " << sim::PortAccessText(entry.access) << "\n";
    }
  };
  for (size_t i = 0; i < pc.trace.size(); ++i) {
    driver_accesses_before(i);
    trace << sim::PortAccessText(pc.trace[i]) << "\n";
  }
  driver_accesses_before(pc.trace.size());
  if (pc.driver_port_accesses > pc.driver_trace.size()) {
    trace << "and " << pc.driver_port_accesses - pc.driver_trace.size()
          << " more port accesses of the XMS driver and the BIOS, not recorded\n";
  }
}

namespace {

// A program may end with any exit code (a DOS error code from a failed
// write is its own), 2 and 3 included: the runner's own status is told by a
// last line on both streams, so that whoever reads either one learns which
// it was.
void Report(const char* command, const char* kind, const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stdout, "%s: %s%s\n", command, kind, what.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s%s\n", command, kind, what.c_str());
}

}  // namespace

int RunExitStatus(const char* command, const std::string& fault,
                  bool interrupts_on_at_exit, int exit_code) {
  if (!fault.empty()) {
    Report(command, "machine fault: ", fault);
    return kMachineFaultStatus;
  }
  if (!interrupts_on_at_exit) {
    Report(command, "", "the program left interrupts off");
    return kMachineFaultStatus;
  }
  return exit_code;
}

int UsageError(const char* command, const std::string& what) {
  Report(command, "usage error: ", what);
  return kUsageErrorStatus;
}

}  // namespace runner
