// RIGGATES: the call gates of the DOS build at register level, on the PC
// rig. "RIGGATES n" runs case n of gate_cases.h: the caller loads all its
// registers and flags with known values, calls the gate with a known pack,
// and writes a GateReport (the pack afterwards, its own registers before and
// after) to standard output as raw bytes. The rig test behind the callee
// checks what the called code found. "RIGGATES D" calls XmsDirectCall
// against a driver that changes everything it may and writes a
// DirectReport.
#include <stddef.h>
#include <stdint.h>

#include "args.h"
#include "console.h"
#include "../dos/gate_caller.h"
#include "gate_cases.h"
#include "gates.h"
#include "machine.h"

extern "C" {
void* memcpy(void* target, const void* source, size_t count);
void* memset(void* target, int value, size_t count);
int memcmp(const void* left, const void* right, size_t count);
}

namespace {

uint16_t DataSegment() {
  uint16_t ds;
  asm volatile("movw %%ds, %0" : "=r"(ds));
  return ds;
}

uint16_t ExtraSegment() {
  uint16_t es;
  asm volatile("movw %%es, %0" : "=r"(es));
  return es;
}

void Emit(const void* bytes, uint16_t count) {
  WriteChars(kStdOut, static_cast<const char*>(bytes), count);
}

void RunGateCase(const GateCase& test) {
  RegisterPack pack = test.pack;
  GateCallerIn = test.caller;
  if (GateCallerIn.DS == 0) GateCallerIn.DS = DataSegment();
  if (GateCallerIn.ES == 0) GateCallerIn.ES = DataSegment();
  uint32_t pack_address = uint32_t(uintptr_t(&pack));
  if (test.gate == kGateInterrupt) {
    CallWithCallerState(uint32_t(uintptr_t(&CallInterrupt)), test.number, pack_address);
  } else {
    XmsEntry = test.callee == kCalleeSim ? kSimDriverEntry : kHostTarget;
    uint32_t gate = test.gate == kGateFarCall ? uint32_t(uintptr_t(&CallXmsEntry))
                                              : uint32_t(uintptr_t(&XmsCall));
    CallWithCallerState(gate, pack_address, 0);
  }
  GateReport report = {pack, GateCallerIn, GateCallerOut, GateCallerEspBefore, GateCallerEspAfter};
  Emit(&report, sizeof report);
}

// Values the compiler keeps in registers across the call, then string
// instructions that need ES = DS and a clear direction flag.
void RunDirectCase() {
  XmsEntry = kHostTarget;
  volatile uint32_t seed = 0xC0FFEE11;
  uint32_t a = seed, b = seed ^ 0xFFFF, c = seed + 7;
  XmsAnswer answer = XmsDirectCall(0x07);
  DirectReport report = {};
  report.ax = answer.AX;
  report.bl = answer.BL;
  report.es_is_ds = ExtraSegment() == DataSegment();
  report.df_clear = (GetFlags() & kFlagDirection) == 0;
  report.kept = a == 0xC0FFEE11 && b == (0xC0FFEE11 ^ 0xFFFF) && c == 0xC0FFEE18;
  // Through volatile pointers, so that the runtime's REP MOVSB and REP STOSB
  // run rather than inlined moves.
  void* (*volatile copy)(void*, const void*, size_t) = memcpy;
  void* (*volatile fill)(void*, int, size_t) = memset;
  char text[8] = {'r', 'i', 'g', 'g', 'a', 't', 'e', 's'};
  char target[8];
  fill(target, 0, sizeof target);
  copy(target, text, sizeof text);
  fill(target + 6, '!', 2);
  report.copied = memcmp(target, "riggat!!", 8) == 0;
  Emit(&report, sizeof report);
}

uint8_t Number(Text text) {
  uint16_t value = 0;
  for (uint8_t i = 0; i < text.length; ++i) {
    if (text.chars[i] < '0' || text.chars[i] > '9') return 0xFF;
    value = uint16_t(value * 10 + (text.chars[i] - '0'));
    if (value > 0xFF) return 0xFF;
  }
  return text.length == 0 ? 0xFF : uint8_t(value);
}

}  // namespace

extern "C" void RigGatesMain() {
  Text word = Arg(1);
  if (TextIs(word, "D")) {
    RunDirectCase();
    ExitProgram(0);
  }
  uint8_t index = Number(word);
  if (index >= kGateCaseCount) {
    WriteLine("usage: RIGGATES n | D");
    ExitProgram(2);
  }
  RunGateCase(kGateCases[index]);
  ExitProgram(0);
}
