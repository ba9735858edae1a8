#include "programs.h"

// The list tools/programs.txt, with each program's entry (CMakeLists.txt).
#include "program_list.h"

#define A20_DECLARE_ENTRY(name, entry) extern "C" void entry();
A20_PROGRAMS(A20_DECLARE_ENTRY)
#undef A20_DECLARE_ENTRY

namespace {

const Program kPrograms[] = {
#define A20_PROGRAM_ROW(name, entry) {#name, entry},
    A20_PROGRAMS(A20_PROGRAM_ROW)
#undef A20_PROGRAM_ROW
};

}  // namespace

const Program* ProgramsBegin() { return kPrograms; }
const Program* ProgramsEnd() { return kPrograms + sizeof kPrograms / sizeof kPrograms[0]; }

const Program* FindProgram(const std::string& name) {
  std::string upper;
  for (char c : name) upper += char(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0) {
    upper.resize(upper.size() - 4);
  }
  for (const Program& program : kPrograms) {
    if (upper == program.name) return &program;
  }
  return nullptr;
}

std::string ProgramNames() {
  std::string names;
  for (const Program& program : kPrograms) {
    if (!names.empty()) names += ' ';
    names += program.name;
  }
  return names;
}

std::string UnknownProgram(const std::string& name) {
  return "no program " + name + " (programs: " + ProgramNames() + ")";
}
