// The toolkit's programs by their DOS names alone: what a name on a run
// command's line means, for the host build's program table and for the
// rig, which runs the .EXE of that name and needs no program code.
#pragma once

#include <string>

// The DOS name (upper case, "TALMORE") of the program that name means, in
// any case, with or without ".EXE"; empty when there is no such program.
std::string ProgramName(const std::string& name);

// Every program, for usage texts ("DORVANT BELMIRO ..."), in the order of
// the list (tools/programs.txt).
std::string ProgramNames();

// What both run commands say of a name that is no program: "no program FOO
// (programs: DORVANT BELMIRO ...)".
std::string UnknownProgram(const std::string& name);
