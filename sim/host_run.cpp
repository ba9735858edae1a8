// Running an entry of the program logic on a simulated PC.
#include "host.h"

#include <vector>

// The region the link gathers the program logic's data into (see
// cmake/program_state.ld). Weak: an executable without program logic has
// none, and both are null there.
extern "C" {
extern char a20_program_state_begin[] __attribute__((weak));
extern char a20_program_state_end[] __attribute__((weak));
}

namespace sim {

namespace {

Pc* active_pc = nullptr;

// Byte copies that the address sanitizer leaves alone: the region holds the
// sanitizer's red zones between the globals, which belong to no global and
// which a checked copy would report.
__attribute__((no_sanitize("address"))) void CopyBytes(char* to, const char* from,
                                                        size_t count) {
  volatile char* target = to;
  const volatile char* source = from;
  for (size_t i = 0; i < count; ++i) target[i] = source[i];
}

__attribute__((no_sanitize("address"))) bool SameBytes(const char* a, const char* b,
                                                        size_t count) {
  const volatile char* left = a;
  const volatile char* right = b;
  for (size_t i = 0; i < count; ++i) {
    if (left[i] != right[i]) return false;
  }
  return true;
}

std::vector<char>& LoadImage() {
  static std::vector<char> image;
  return image;
}

// The load image is taken before any constructor of this process's own
// code runs (the program logic has none: the link fails if it had one), so
// it is the image as the file holds it.
__attribute__((constructor(101))) void KeepLoadImage() {
  size_t bytes = ProgramStateBytes();
  std::vector<char>& image = LoadImage();
  image.resize(bytes);
  if (bytes != 0) CopyBytes(image.data(), a20_program_state_begin, bytes);
}

void ReloadProgramState() {
  size_t bytes = ProgramStateBytes();
  if (bytes != 0) CopyBytes(a20_program_state_begin, LoadImage().data(), bytes);
}

}  // namespace

size_t ProgramStateBytes() {
  if (a20_program_state_begin == nullptr || a20_program_state_end == nullptr) return 0;
  return size_t(a20_program_state_end - a20_program_state_begin);
}

bool ProgramStateAsLoaded() {
  size_t bytes = ProgramStateBytes();
  return bytes == LoadImage().size() &&
         (bytes == 0 || SameBytes(a20_program_state_begin, LoadImage().data(), bytes));
}

Pc& ActivePc() {
  if (active_pc == nullptr) RaiseFault("machine service used outside a run");
  return *active_pc;
}

RunResult RunProgram(Pc& pc, ProgramEntry entry) {
  RunResult result;
  Pc* previous = active_pc;
  active_pc = &pc;
  ReloadProgramState();
  // The exit is DOS's function 4Ch, returning from main included: DOS's
  // entry code runs for it as for any other call.
  try {
    StartProgram(pc);
    entry();
    EnterDos(pc);
    result.exit_code = 0;  // returning from main ends with exit code 0
  } catch (const ProgramExit& exit) {
    EnterDos(pc);
    result.exit_code = exit.code;
  } catch (const Fault& fault) {
    result.fault = fault.what();
  }
  EndProgram(pc);
  result.interrupts_on_at_exit = pc.interrupts_enabled;
  active_pc = previous;
  return result;
}

}  // namespace sim
