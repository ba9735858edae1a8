// A20SCAN's sources and methods: reading every source once on entry, and
// trying each way of switching A20 away from its entry state and back.
// Nothing here writes to the console: while a method has the line away
// from its entry state, a DOS call could find the high memory area gone
// (DOS loaded high) or present where its code expects the wrap.
#include "a20scan.h"

#include "bios_a20_call.h"
#include "clear_bytes.h"
#include "gates.h"
#include "kbc.h"
#include "machine.h"
#include "port92_gate.h"
#include "probes.h"
#include "xms.h"

namespace a20scan {

namespace {

// An I/O port that nothing decodes reads FFh: the data lines float high.
// A real port 92h never shows all bits set (bit 0 would be a reset in
// progress), so FFh means there is none to write to.
const uint8_t kUndecodedPort = 0xFF;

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

// ---------------------------------------------------------------------------
// The four switches
// ---------------------------------------------------------------------------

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

bool KbcMethodSwitch(bool on, Direction&) {
  KbcSwitch(on);
  return true;
}

bool Port92Switch(bool on, Direction&) {
  Port92SetA20(on);
  return true;
}

bool XmsSwitch(bool on, Direction& direction) {
  XmsAnswer answer = CallXmsFunction(on ? kXmsLocalEnableA20 : kXmsLocalDisableA20);
  if (answer.AX == kXmsSuccess) return true;
  CallFailed(direction, answer.BL);
  return false;
}

// ---------------------------------------------------------------------------
// One method away and back
// ---------------------------------------------------------------------------

// Both directions start not run, each switching to its own state.
void StartMethod(bool entry, MethodResult& result) {
  ClearBytes(&result, sizeof result);
  result.away.on = !entry;
  result.back.on = entry;
  result.restore = Restore::Back;
}

// Why a method is not there to try: true with the reason in result.
bool Missing(const Method& method, const Sources& sources, MethodResult& result) {
  if (method.bit == kWorksPort92 && !sources.port92_present) {
    result.port92_absent = true;
    return true;
  }
  if (method.bit == kWorksXms && !sources.driver) {
    result.no_driver = true;
    return true;
  }
  return false;
}

// What holds the line on when a switch off showed nothing, read from the
// gates themselves: the bits still set. A method's own gate that still
// reads set did not take the write (or the board keeps one latch behind
// both, which then reads set in both): no other gate is blamed. With the
// BIOS or the driver either gate may be theirs, so only one of the two
// set is a holder.
uint8_t GatesHolding(const Method& method, const Sources& sources) {
  uint8_t set = 0;
  if (sources.at_known && AtA20Enabled()) set |= kHeldByKbc;
  if (sources.port92_present && Ps2A20Enabled()) set |= kHeldByPort92;
  if (method.own_gate != 0) {
    return (set & method.own_gate) != 0 ? uint8_t(0) : set;
  }
  return set == (kHeldByKbc | kHeldByPort92) ? uint8_t(0) : set;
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

const char kBiosLabel[] = "  BIOS (2401h/2400h): ";
const char kKbcLabel[] = "  8042 (D1h):         ";
const char kPort92Label[] = "  Port 92h (bit 1):   ";
const char kXmsLabel[] = "  XMS (05h/06h):      ";
static_assert(sizeof kBiosLabel - 1 == kLabelLength, "label column");
static_assert(sizeof kKbcLabel - 1 == kLabelLength, "label column");
static_assert(sizeof kPort92Label - 1 == kLabelLength, "label column");
static_assert(sizeof kXmsLabel - 1 == kLabelLength, "label column");

}  // namespace

const Method kMethods[4] = {
    {kWorksBios, kBiosLabel, BiosSwitch, 0},
    {kWorksKbc, kKbcLabel, KbcMethodSwitch, kHeldByKbc},
    {kWorksPort92, kPort92Label, Port92Switch, kHeldByPort92},
    {kWorksXms, kXmsLabel, XmsSwitch, 0},
};

void ReadSources(Sources& sources) {
  if (sources.driver) {
    XmsAnswer answer = CallXmsFunction(kXmsQueryA20);
    // The error code first, on its own byte: a failing driver may leave
    // anything in AX.
    sources.xms_failed = answer.BL != 0x00;
    sources.xms_error = answer.BL;
    sources.xms = answer.AX != 0x0000;
  }
  sources.real = RealA20Enabled();
  // A byte nobody read (a key release) answers the first D0h in place of
  // the output port, and the port's own answer comes with the next: the
  // bit counts once two answers in a row agree.
  bool first = AtA20Enabled();
  sources.at = AtA20Enabled();
  sources.at_known = first == sources.at;
  if (!sources.at_known) {
    bool second = sources.at;
    sources.at = AtA20Enabled();
    sources.at_known = second == sources.at;
  }
  sources.port92_present = PortIn(kPort92) != kUndecodedPort;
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

// The driver's own view of the line (07h); a failed query says off, and the
// memory wrap judges.
bool DriverSaysOn() {
  XmsAnswer answer = CallXmsFunction(kXmsQueryA20);
  return answer.BL == 0x00 && answer.AX != 0x0000;
}

// With A20 on at entry the driver's first call would be a disable, and a
// disable with no local enable outstanding is not counted alike by every
// driver (some switch off and count nothing, some refuse). So the driver
// first gets a local enable of A20SCAN's own, which the disable cancels.
// Where the driver still has the line on after that, one more disable
// cancels an enable another program holds (DOS loaded high holds one); it
// is given back by the way back (`extra`), else the enable of the way back
// is cancelled again at the end. The count is as on entry; the line that
// last disable may switch off is put back with the gates.
bool XmsAwayFromOn(Direction& away, bool& extra) {
  extra = false;
  if (!XmsSwitch(true, away)) return false;
  if (!XmsSwitch(false, away)) return false;
  if (!DriverSaysOn()) return true;
  extra = true;
  if (XmsSwitch(false, away)) return true;
  // "A20 still enabled" (94h) has cancelled the enable all the same, and
  // another gate holds the line; any other error was a refusal: nothing
  // was outstanding, and the driver's gate is held on.
  extra = away.code == kXmsA20StillEnabled;
  return false;
}

// The way back is only called after an away call that was carried out. A
// BIOS that fails its first call does not switch at all: "not supported"
// when it knows neither 2402h nor 2403h, "fails" when it answered those.
void TryMethod(const Method& method, const Sources& sources, MethodResult& result) {
  bool entry = sources.real;
  StartMethod(entry, result);
  if (Missing(method, sources, result)) {
    result.outcome = Outcome::NotSupported;
    return;
  }
  bool counted = method.bit == kWorksXms && entry;
  bool extra = false;
  bool done = counted ? XmsAwayFromOn(result.away, extra)
                      : method.switch_line(result.away.on, result.away);
  if (!done) {
    if (method.bit == kWorksBios) {
      bool answers = sources.bios_status_known || sources.bios_support_known;
      result.outcome = answers ? Outcome::Fails : Outcome::NotSupported;
      return;
    }
    if (!result.away.on && result.away.code == kXmsA20StillEnabled) {
      result.held_by = GatesHolding(method, sources);
    }
    Direction give_back = {true, Step::NotRun, 0, 0};
    if (extra) method.switch_line(true, give_back);
    Judge(result);
    return;
  }
  Confirm(result.away.on, result.away);
  if (result.away.step == Step::NoChange && !result.away.on) {
    // A driver that cancelled another program's enable and still has the
    // line on counts more of them.
    result.held_by = method.bit != kWorksXms ? GatesHolding(method, sources)
                     : extra                 ? kHeldByDriver
                                             : uint8_t(0);
  }
  if (method.switch_line(result.back.on, result.back)) {
    Confirm(result.back.on, result.back);
    Direction undo = {false, Step::NotRun, 0, 0};
    if (counted && !extra) method.switch_line(false, undo);
  }
  Judge(result);
}

namespace {

// The 8042's entry bit is written only where both D0h answers agreed on it.
void RestoreKbc(const Sources& entry) {
  if (entry.at_known) KbcSwitch(entry.at);
}

void RestorePort92(const Sources& entry) {
  if (entry.port92_present) Port92SetA20(entry.ps2);
}

}  // namespace

// On a board where the two gates are ORed, a method's way back can leave
// the line right but a different gate holding it (a BIOS that switches on
// through port 92h what the 8042 had switched on before): the next method
// would then find a gate it cannot override. Where the last write sets the
// line (QEMU), each write moves the line: the gate whose entry bit is the
// entry line goes last. Both bits are written whatever they read now: a
// D0h answer can be one behind, and on those boards a bit that reads right
// may not be the one that drives the line.
void RestoreGates(const Sources& entry, MethodResult& result, GatesLeft& left) {
  bool away = RealA20Enabled() != entry.real;
  bool kbc_last = entry.at_known && entry.at == entry.real;
  if (!kbc_last) RestoreKbc(entry);
  RestorePort92(entry);
  if (kbc_last) RestoreKbc(entry);
  left.kbc_differs = false;
  left.port92_differs = false;
  Direction check = {entry.real, Step::NotRun, 0, 0};
  Confirm(entry.real, check);
  // A gate that does not take its write, or an 8042 bit that could not be
  // read: each gate in turn is set to the entry line, the 8042 first (the
  // gate a BIOS leaves A20 on with), each confirmed before the next.
  if (check.step != Step::Settled) {
    KbcSwitch(entry.real);
    left.kbc_differs = entry.at_known && entry.at != entry.real;
    Confirm(entry.real, check);
  }
  if (check.step != Step::Settled && entry.port92_present) {
    Port92SetA20(entry.real);
    left.port92_differs = entry.ps2 != entry.real;
    Confirm(entry.real, check);
  }
  if (check.step != Step::Settled) {
    result.restore = Restore::Failed;
  } else if (away && result.back.step != Step::Settled) {
    result.restore = Restore::ByGates;
  }
}

}  // namespace a20scan
