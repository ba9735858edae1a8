// RIGGATES: the call gates of the DOS build at register level, on the PC
// rig. "RIGGATES n" runs case n of gate_cases.h: the caller loads all its
// registers and flags with known values, calls the gate with a known pack,
// and writes a GateReport (the pack afterwards, its own registers before and
// after) to standard output as raw bytes. The rig test behind the callee
// checks what the called code found. "RIGGATES D" calls XmsDirectCall
// against a driver that changes everything it may and writes a
// DirectReport.
#include <stdint.h>

#include "args.h"
#include "clear_bytes.h"
#include "console.h"
#include "../dos/gate_caller.h"
#include "gate_cases.h"
#include "gates.h"
#include "machine.h"

namespace {

uint16_t DataSegment();
#pragma aux DataSegment = "mov ax, ds" value [ax] modify exact [ax];

uint16_t ExtraSegment();
#pragma aux ExtraSegment = "mov ax, es" value [ax] modify exact [ax];

void Emit(const void* bytes, uint16_t count) {
  WriteChars(kStdOut, static_cast<const char*>(bytes), count);
}

void RunGateCase(const GateCase& test) {
  RegisterPack pack = ToPack(test.pack);
  GateCallerIn = ToPack(test.caller);
  if (GateCallerIn.DS == 0) GateCallerIn.DS = DataSegment();
  if (GateCallerIn.ES == 0) GateCallerIn.ES = DataSegment();
  uint16_t pack_address = uint16_t(uintptr_t(&pack));
  if (test.gate == kGateInterrupt) {
    CallWithCallerState(uint16_t(uintptr_t(&CallInterrupt)), test.number, pack_address);
  } else {
    XmsEntry = test.callee == kCalleeSim ? kSimDriverEntry : kHostTarget;
    uint16_t gate = test.gate == kGateFarCall ? uint16_t(uintptr_t(&CallXmsEntry))
                                              : uint16_t(uintptr_t(&XmsCall));
    CallWithCallerState(gate, pack_address, 0);
  }
  GateReport report;
  report.pack = pack;
  report.caller_before = GateCallerIn;
  report.caller_after = GateCallerOut;
  report.esp_before = GateCallerEspBefore;
  report.esp_after = GateCallerEspAfter;
  Emit(&report, sizeof report);
}

// Values the compiler keeps in registers across the call, then a block
// copy, which the compiled code makes with a string instruction that needs
// ES = DS and a clear direction flag.
struct Eight {
  char bytes[8];
};

void RunDirectCase() {
  XmsEntry = kHostTarget;
  volatile uint32_t seed = 0xC0FFEE11;
  uint32_t a = seed, b = seed ^ 0xFFFF, c = seed + 7;
  XmsAnswer answer = XmsDirectCall(0x07);
  DirectReport report;
  ClearBytes(&report, sizeof report);
  report.ax = answer.AX;
  report.bl = answer.BL;
  report.es_is_ds = ExtraSegment() == DataSegment();
  report.df_clear = (GetFlags() & kFlagDirection) == 0;
  report.kept = a == 0xC0FFEE11 && b == (0xC0FFEE11 ^ 0xFFFF) && c == 0xC0FFEE18;
  // Through a volatile pointer, so that the copy is made as written.
  Eight text = {{'r', 'i', 'g', 'g', 'a', 't', 'e', 's'}};
  Eight target;
  ClearBytes(&target, sizeof target);
  Eight* volatile where = &target;
  *where = text;
  bool same = true;
  for (uint8_t i = 0; i < 8; ++i) same = same && where->bytes[i] == text.bytes[i];
  report.copied = same;
  Emit(&report, sizeof report);
}

uint8_t Number(Text text) {
  uint16_t value = 0;
  for (uint8_t i = 0; i < text.length; ++i) {
    if (text.chars[i] < '0' || text.chars[i] > '9') return 0xFF;
    value = uint16_t(value * 10 + (text.chars[i] - '0'));
    if (value > 0xFF) return 0xFF;
  }
  return text.length == 0 ? uint8_t(0xFF) : uint8_t(value);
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
