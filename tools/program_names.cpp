#include "program_names.h"

// The list tools/programs.txt (CMakeLists.txt makes the header from it).
#include "program_list.h"

namespace {

const char* const kNames[] = {
#define A20_PROGRAM_NAME(name, entry) #name,
    A20_PROGRAMS(A20_PROGRAM_NAME)
#undef A20_PROGRAM_NAME
};

}  // namespace

std::string ProgramName(const std::string& name) {
  std::string upper;
  for (char c : name) upper += char(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0) {
    upper.resize(upper.size() - 4);
  }
  for (const char* program : kNames) {
    if (upper == program) return program;
  }
  return "";
}

std::string ProgramNames() {
  std::string names;
  for (const char* program : kNames) {
    if (!names.empty()) names += ' ';
    names += program;
  }
  return names;
}

std::string UnknownProgram(const std::string& name) {
  return "no program " + name + " (programs: " + ProgramNames() + ")";
}
