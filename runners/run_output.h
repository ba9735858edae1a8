// What the two run commands (a20sim-run, a20rig-run) hand back to the
// person who ran a program: its console output as written, the port trace,
// and an exit status.
#pragma once

#include <ostream>
#include <string>

#include "pc.h"

namespace runner {

// Writes every console write of the run to this process's standard output
// or standard error, in the order the program made them.
void ReplayConsole(const sim::Pc& pc);

// Writes the port accesses to a file, one a line: "out 64h=D0h" for the
// program's, "xms out 64h=D1h" for the XMS driver's own and "bios ..." for
// the BIOS's, in the order they were made.
void WriteTrace(const sim::Pc& pc, std::ostream& trace);

// The runners' own exit statuses. A program can end with these codes too,
// so the runner says on standard output and on standard error, in one last
// line, when the status is its own: "a20rig-run: machine fault: ..." or
// "a20rig-run: usage error: ...".
constexpr int kUsageErrorStatus = 2;    // bad options, description or .EXE
constexpr int kMachineFaultStatus = 3;  // the machine stopped the run

// The program's exit code, or kMachineFaultStatus with that line when the
// machine stopped the run or the program left interrupts off.
int RunExitStatus(const char* command, const std::string& fault,
                  bool interrupts_on_at_exit, int exit_code);

// kUsageErrorStatus, with that line.
int UsageError(const char* command, const std::string& what);

}  // namespace runner
