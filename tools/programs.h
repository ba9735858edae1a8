// The toolkit's programs in the host build: each by its DOS name and its
// entry, the function the DOS start-up code calls in the .EXE.
#pragma once

#include <string>

struct Program {
  const char* name;   // "TALMORE"
  void (*entry)();
};

// The program of that DOS name, in any case, with or without ".EXE"; null
// when there is no such program.
const Program* FindProgram(const std::string& name);

// Every program, for usage texts ("TALMORE KESTRIN ...") and for tests that
// go through each one.
std::string ProgramNames();
// What both run commands say of a name that is no program: "no program FOO
// (programs: TALMORE KESTRIN ...)".
std::string UnknownProgram(const std::string& name);
const Program* ProgramsBegin();
const Program* ProgramsEnd();
