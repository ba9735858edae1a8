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
