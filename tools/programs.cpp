#include "programs.h"

extern "C" void TalmoreMain();
extern "C" void KestrinMain();
extern "C" void DorvantMain();
extern "C" void VarnoskMain();
extern "C" void BelmiroMain();
extern "C" void A20ScanMain();

namespace {

const Program kPrograms[] = {
    {"TALMORE", TalmoreMain},
    {"KESTRIN", KestrinMain},
    {"DORVANT", DorvantMain},
    {"VARNOSK", VarnoskMain},
    {"BELMIRO", BelmiroMain},
    {"A20SCAN", A20ScanMain},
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
