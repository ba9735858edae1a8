// A20SCAN's sources and methods: reading every source once on entry, and
// trying each way of switching A20 away from its entry state and back.
// Nothing here writes to the console: while a method has the line away
// from its entry state, a DOS call could find the high memory area gone
// (DOS loaded high) or present where its code expects the wrap.
#include "a20scan.h"

#include "bios_a20_call.h"
#include "gates.h"
#include "kbc.h"
#include "machine.h"
#include "port92_gate.h"
#include "probes.h"
#include "register_pack.h"
#include "xms.h"

namespace a20scan {

namespace {

// XMS functions 05h and 06h succeed with exactly this word in AX.
constexpr uint16_t kXmsSuccess = 0x0001;

// An I/O port that nothing decodes reads FFh: the data lines float high.
// A real port 92h never shows all bits set (bit 0 would be a reset in
// progress), so FFh means there is none to write to.
constexpr uint8_t kUndecodedPort = 0xFF;

// One call of the driver in a pack of its own; 07h gives the state in AX
// and the error in BL, 05h and 06h AX = 0001h on success and the error in
// BL otherwise.
RegisterPack CallXms(uint8_t function) {
  RegisterPack pack = {};
  pack.AH = function;
  XmsCall(pack);
  return pack;
}

// Interrupts are off for the whole 8042 sequence, as in the AT probe: on
// machines whose controller does not honour the command byte (emulators),
// the keyboard interrupt would otherwise take the D0h answer from under
// the read-modify-write and a wrong byte would be written back.
void KbcSwitch(bool on) {
  InterruptsOff();
  KbcSetA20(on);
  InterruptsOn();
}

void CallFailed(Direction& direction, uint8_t code) {
  direction.step = Step::CallFailed;
  direction.code = code;
}

// The BIOS direction from its answer: done, or why not.
bool BiosSwitch(bool on, Direction& direction) {
  BiosA20Answer answer = CallBiosA20(on ? kBiosA20Enable : kBiosA20Disable);
  if (answer.done) return true;
  if (answer.unanswered) {
    direction.step = Step::NoAnswer;
  } else {
    CallFailed(direction, answer.AH);
  }
  return false;
}

bool XmsSwitch(bool on, Direction& direction) {
  RegisterPack pack = CallXms(on ? kXmsLocalEnableA20 : kXmsLocalDisableA20);
  if (pack.AX == kXmsSuccess) return true;
  CallFailed(direction, pack.BL);
  return false;
}

// Both directions start not run, each switching to its own state.
void StartMethod(bool entry, MethodResult& result) {
  result = MethodResult{};
  result.away.on = !entry;
  result.back.on = entry;
  result.restore = Restore::Back;
}

// The outcome from the two directions. A direction away that never showed
// leaves the way back untested: the line never left.
void Judge(MethodResult& result) {
  if (result.away.step != Step::Settled) {
    result.outcome = Outcome::NoEffect;
  } else if (result.back.step == Step::Settled) {
    result.outcome = Outcome::Works;
  } else {
    result.outcome = result.away.on ? Outcome::OnOnly : Outcome::OffOnly;
  }
}

}  // namespace

void ReadSources(Sources& sources) {
  if (sources.driver) {
    RegisterPack pack = CallXms(kXmsQueryA20);
    // The error code first, on its own byte: a failing driver may leave
    // anything in AX.
    sources.xms_failed = pack.BL != 0x00;
    sources.xms_error = pack.BL;
    sources.xms = pack.AX != 0x0000;
  }
  sources.real = RealA20Enabled();
  sources.at = AtA20Enabled();
  sources.ps2 = Ps2A20Enabled();
  BiosA20Answer status = CallBiosA20(kBiosA20Status);
  sources.bios_status_known = status.done;
  sources.bios_status = status.AL != 0x00;
  BiosA20Answer support = CallBiosA20(kBiosA20Support);
  sources.bios_support_known = support.done;
  sources.bios_support = support.BX;
}

void Confirm(bool on, Direction& direction) {
  direction.step = Step::NoChange;
  direction.tests = 0;
  while (direction.tests < kSettleTests) {
    ++direction.tests;
    if (RealA20Enabled() == on) {
      direction.step = Step::Settled;
      return;
    }
  }
}

// A BIOS that fails the first call, or does not answer it, does not have
// the service: nothing was switched, so nothing is switched back.
void TryBios(bool entry, MethodResult& result) {
  StartMethod(entry, result);
  if (!BiosSwitch(result.away.on, result.away)) {
    result.outcome = Outcome::NotSupported;
    return;
  }
  Confirm(result.away.on, result.away);
  if (BiosSwitch(result.back.on, result.back)) Confirm(result.back.on, result.back);
  Judge(result);
}

void TryKbc(bool entry, MethodResult& result) {
  StartMethod(entry, result);
  KbcSwitch(result.away.on);
  Confirm(result.away.on, result.away);
  KbcSwitch(result.back.on);
  Confirm(result.back.on, result.back);
  Judge(result);
}

void TryPort92(bool entry, MethodResult& result) {
  StartMethod(entry, result);
  if (PortIn(kPort92) == kUndecodedPort) {
    result.port92_absent = true;
    result.outcome = Outcome::NotSupported;
    return;
  }
  Port92SetA20(result.away.on);
  Confirm(result.away.on, result.away);
  Port92SetA20(result.back.on);
  Confirm(result.back.on, result.back);
  Judge(result);
}

// A failed call leaves the driver's count as it was, so the way back is
// only called after an away call that succeeded: the pair stays balanced.
void TryXms(bool entry, bool driver, MethodResult& result) {
  StartMethod(entry, result);
  if (!driver) {
    result.no_driver = true;
    result.outcome = Outcome::NotSupported;
    return;
  }
  if (XmsSwitch(result.away.on, result.away)) {
    Confirm(result.away.on, result.away);
    if (XmsSwitch(result.back.on, result.back)) Confirm(result.back.on, result.back);
  }
  Judge(result);
}

// On a board where the two gates are ORed, a method's way back can leave
// the line right but a different gate holding it (a BIOS that switches on
// through port 92h what the 8042 had switched on before): the next method
// would then find a gate it cannot override. So both gate bits go back to
// what they were on entry, each where it differs. With the line away from
// its entry state both are written whatever they read: an 8042 whose D0h
// answer is stale cannot be trusted to say which gate holds it.
void RestoreGates(const Sources& entry, MethodResult& result) {
  bool line_at_entry = RealA20Enabled() == entry.real;
  if (!line_at_entry || AtA20Enabled() != entry.at) KbcSwitch(entry.at);
  if (PortIn(kPort92) != kUndecodedPort && (!line_at_entry || Ps2A20Enabled() != entry.ps2)) {
    Port92SetA20(entry.ps2);
  }
  if (line_at_entry) return;
  Direction check = {entry.real, Step::NotRun, 0, 0};
  Confirm(entry.real, check);
  result.restore = check.step == Step::Settled ? Restore::ByGates : Restore::Failed;
}

}  // namespace a20scan
