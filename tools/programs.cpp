#include "programs.h"

// The list tools/programs.txt, with each program's entry (CMakeLists.txt).
#include "program_list.h"

#include "machine.h"

#define A20_DECLARE_ENTRY(name, entry) extern "C" void entry();
A20_PROGRAMS(A20_DECLARE_ENTRY)
#undef A20_DECLARE_ENTRY

namespace {

// What runs before main, as the .EXE's start-up does (lib/dos16/
// startup.asm): a program built for the 80386 tells the processor by the
// same FLAGS and SMSW test first, and on an older one says that it needs a
// 386 on standard error and ends with exit code 1.
template <void (*Main)(), int kCpu>
void Start() {
  if (kCpu == 386 && ProcessorClass() != kProcessor386) {
    static const char kText[] = A20_OLD_PROCESSOR_TEXT "\r\n";
    uint16_t written = 0;
    DosWrite(2, kText, uint16_t(sizeof kText - 1), &written);
    ExitProgram(1);
  }
  Main();
}

const Program kPrograms[] = {
#define A20_PROGRAM_ROW(name, entry) {#name, Start<entry, A20_PROGRAM_CPU_##name>},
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
