#include "program_names.h"

#include <sstream>

namespace {

// The release's list (A20_RELEASE_PROGRAMS in CMakeLists.txt), given to
// this file by the build, blank-separated.
const char kNames[] = A20_PROGRAM_NAMES;

}  // namespace

std::string ProgramName(const std::string& name) {
  std::string upper;
  for (char c : name) upper += char(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0) {
    upper.resize(upper.size() - 4);
  }
  std::istringstream names(kNames);
  std::string program;
  while (names >> program) {
    if (upper == program) return program;
  }
  return "";
}

std::string ProgramNames() { return kNames; }

std::string UnknownProgram(const std::string& name) {
  return "no program " + name + " (programs: " + ProgramNames() + ")";
}
