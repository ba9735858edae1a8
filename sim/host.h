// The host provider of the machine services runs the program logic over one
// simulated PC at a time, and runs whole programs on it.
#pragma once

#include <string>

#include "pc.h"

namespace sim {

using ProgramEntry = void (*)();

struct Program {
  const char* name;
  ProgramEntry entry;
};

// The programs of the toolkit, by their DOS name ("TALMORE"); null when
// there is no such program.
const Program* FindProgram(const std::string& name);
std::string ProgramNames();  // "DORVANT BELMIRO ..." for usage texts

struct RunResult {
  int exit_code = -1;
  std::string fault;  // empty when the run ended by itself
  bool interrupts_on_at_exit = true;
};

// Runs a program from its entry to its exit over the PC, with every global
// of the program logic as DOS start-up leaves it (zeroed).
RunResult RunProgram(Pc& pc, ProgramEntry entry);

// The PC the machine services work on while a program runs.
Pc& ActivePc();

}  // namespace sim
