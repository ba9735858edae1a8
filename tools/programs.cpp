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
  std::string program_name = ProgramName(name);
  for (const Program& program : kPrograms) {
    if (program_name == program.name) return &program;
  }
  return nullptr;
}
