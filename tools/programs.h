// The toolkit's programs in the host build: each by its DOS name and its
// entry, the function the DOS start-up code calls in the .EXE.
#pragma once

#include <string>

#include "program_names.h"

struct Program {
  const char* name;   // "TALMORE"
  void (*entry)();  // its start-up's check of the processor, then main
};

// The program of that DOS name, in any case, with or without ".EXE"; null
// when there is no such program (program_names.h).
const Program* FindProgram(const std::string& name);

// Every program, for tests that go through each one.
const Program* ProgramsBegin();
const Program* ProgramsEnd();
