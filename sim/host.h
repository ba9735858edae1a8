// The host provider of the machine services runs program logic over one
// simulated PC at a time. This is the part that knows no program: it starts
// an entry function on a PC, with the program state as a fresh load gives
// it, and ends the run at its exit. The program table and the machine
// services themselves are linked with the program logic (tools/programs.h,
// sim/host_machine.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "pc.h"

namespace sim {

using ProgramEntry = void (*)();

struct RunResult {
  int exit_code = -1;
  std::string fault;  // empty when the run ended by itself
  bool interrupts_on_at_exit = true;
};

// Runs a program from its entry to its exit over the PC. Every global of
// the program logic starts as DOS start-up leaves it: the data of the
// program image as loaded (zeroed, unless it has an initial value), not
// what an earlier run in this process left there.
RunResult RunProgram(Pc& pc, ProgramEntry entry);

// The PC the machine services work on while a program runs.
Pc& ActivePc();

// Thrown by the host's ExitProgram and caught by RunProgram.
struct ProgramExit {
  uint8_t code;
};

// The program state: the data and zeroed data of every unit of the program
// logic (lib/ and the programs' folders; not the host glue), gathered by the
// link (cmake/program_state.ld) into one region. Its bytes as loaded are kept before any run.
size_t ProgramStateBytes();
bool ProgramStateAsLoaded();  // true when the region holds its load image

}  // namespace sim
