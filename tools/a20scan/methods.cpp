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

// What holds the line on when a switch off showed nothing, read from the
// gates themselves: the bits still set. A method's own gate that still
// reads set did not take the write (or the board keeps one latch behind
// both, which then reads set in both): no other gate is blamed. With the
// BIOS or the driver either gate may be theirs (own_gate 0), so only one of
// the two set is a holder.
uint8_t GatesSet(const Sources& sources) {
  uint8_t set = 0;
  if (sources.at_known && AtA20Enabled()) set |= kHeldByKbc;
  if (sources.port92_present && Ps2A20Enabled()) set |= kHeldByPort92;
  return set;
}

uint8_t GatesHolding(uint8_t own_gate, const Sources& sources) {
  uint8_t set = GatesSet(sources);
  if (own_gate != 0) {
    return (set & own_gate) != 0 ? uint8_t(0) : set;
  }
  return set == (kHeldByKbc | kHeldByPort92) ? uint8_t(0) : set;
}

// A gate bit that reads set names what holds the line only where the
// memory can show it: that gate switched off too, behind the method's back,
// must make the memory wrap; the bit is then set again. Memory that never
// wraps, or a bit that holds nothing, keeps the line on: then no reason is
// given. An 8042 bit that could not be read is never in `held_by`, so never
// written here.
uint8_t HoldersSeen(uint8_t held_by) {
  if (held_by == 0 || held_by >= kHeldByDriver) return held_by;
  bool kbc = (held_by & kHeldByKbc) != 0;
  bool port92 = (held_by & kHeldByPort92) != 0;
  if (kbc) KbcSwitch(false);
  if (port92) Port92SetA20(false);
  Direction check = {false, Step::NotRun, 0, 0};
  Confirm(false, check);
  bool wrapped = check.step == Step::Settled;
  if (kbc) KbcSwitch(true);
  if (port92) Port92SetA20(true);
  if (!wrapped) return 0;
  // The line is on again before anything else tests the memory.
  Confirm(true, check);
  return held_by;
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

// The plan of the BIOS, the 8042 and port 92h: one switch away, confirmed,
// and one back, confirmed; a switch off that showed nothing names the gate
// that holds the line. `own_gate` is the gate the method writes itself, 0
// for the BIOS, whose gate is its own choice.
void AwayAndBack(bool (*switch_line)(bool on, Direction& direction), uint8_t own_gate,
                 const Sources& sources, MethodResult& result) {
  Confirm(result.away.on, result.away);
  if (result.away.step == Step::NoChange && !result.away.on) {
    result.held_by = HoldersSeen(GatesHolding(own_gate, sources));
  }
  if (switch_line(result.back.on, result.back)) Confirm(result.back.on, result.back);
  Judge(result);
}

// A BIOS that fails its first call does not switch at all: "not
// supported" when it knows neither 2402h nor 2403h, "fails" when it
// answered those.
void TryBios(const Sources& sources, MethodResult& result) {
  StartMethod(sources.real, result);
  if (!BiosSwitch(result.away.on, result.away)) {
    bool answers = sources.bios_status_known || sources.bios_support_known;
    result.outcome = answers ? Outcome::Fails : Outcome::NotSupported;
    return;
  }
  AwayAndBack(BiosSwitch, 0, sources, result);
}

void TryKbc(const Sources& sources, MethodResult& result) {
  StartMethod(sources.real, result);
  if (!sources.kbc_present) {
    result.no_kbc = true;
    result.outcome = Outcome::NotSupported;
    return;
  }
  KbcSwitch(result.away.on);
  AwayAndBack(KbcMethodSwitch, kHeldByKbc, sources, result);
}

void TryPort92(const Sources& sources, MethodResult& result) {
  StartMethod(sources.real, result);
  if (!sources.port92_present) {
    result.port92_absent = true;
    result.outcome = Outcome::NotSupported;
    return;
  }
  Port92SetA20(result.away.on);
  AwayAndBack(Port92Switch, kHeldByPort92, sources, result);
}

// The driver's own view of the line (07h); a failed query says off, and the
// memory wrap judges.
bool DriverSaysOn() {
  XmsAnswer answer = CallXmsFunction(kXmsQueryA20);
  return answer.BL == 0x00 && answer.AX != 0x0000;
}

// Puts both gates back to their entry bits, the one that agrees with the
// entry line last (RestoreGates says why).
void WriteEntryBits(const Sources& entry) {
  bool kbc_last = entry.at == entry.real;
  if (!kbc_last) KbcSwitch(entry.at);
  if (entry.port92_present) Port92SetA20(entry.ps2);
  if (kbc_last) KbcSwitch(entry.at);
}

// What keeps the line on after a local enable and disable of A20SCAN's own
// (the driver's count is then as on entry) that both reported success.
namespace DriverHold {
enum Value {
  Count,      // the driver switches, and other local enables keep it on
  Gates,      // the driver switched its gate off: the other gate holds it
  NoSwitch,   // the driver's local enable moves no gate
  Unknown     // the gates could not be taken off to see
};
}  // namespace DriverHold

// A driver's count cannot be read, and a disable with none outstanding
// cancels nothing (some drivers switch off and count nothing, without a
// word), so a disable beyond A20SCAN's own is only made where it must
// cancel an enable. To see that: both gates off behind the driver's back,
// which takes the line off; then one more local enable and disable of
// A20SCAN's own. The enable switching the line on shows a driver that
// switches; the disable then leaving it on shows other enables counted
// (nothing else holds the line now), and taking it off shows a count of
// none, so that the entry line was the gates'. The gates then get their
// entry bits again. An 8042 whose bit could not be read is not written.
DriverHold::Value SeeWhatHoldsTheLine(const Sources& sources) {
  if (!sources.at_known) return DriverHold::Unknown;
  KbcSwitch(false);
  if (sources.port92_present) Port92SetA20(false);
  Direction check = {false, Step::NotRun, 0, 0};
  Confirm(false, check);
  DriverHold::Value hold = DriverHold::Unknown;
  if (check.step == Step::Settled) {
    Direction call = {true, Step::NotRun, 0, 0};
    hold = DriverHold::NoSwitch;
    if (XmsSwitch(true, call)) {
      Confirm(true, check);
      bool switches = check.step == Step::Settled;
      // A disable that fails here ("still enabled" with both gates off)
      // is a driver that cannot be read this way.
      if (!XmsSwitch(false, call)) {
        hold = DriverHold::Unknown;
      } else if (switches) {
        Confirm(false, check);
        hold = check.step == Step::Settled ? DriverHold::Gates : DriverHold::Count;
      }
    }
  }
  WriteEntryBits(sources);
  return hold;
}

// The driver's switch off from a line that was on at entry. Its first call
// would be a disable, and a disable with no local enable outstanding is
// not counted alike by every driver (some switch off and count nothing,
// some refuse). So the driver first gets a local enable of A20SCAN's own,
// which the disable cancels. Where the line stays on, a count of other
// enables (DOS loaded high holds one) is told apart from a gate that holds
// the line and from a driver that switches nothing; only for the count
// does one more disable cancel another program's enable, given back by the
// way back (`extra`). `held_by` says what kept the line on.
bool XmsAwayFromOn(const Sources& sources, Direction& away, bool& extra, uint8_t& held_by) {
  extra = false;
  if (!XmsSwitch(true, away)) return false;
  if (!XmsSwitch(false, away)) {
    // "A20 still enabled" (94h): the count is at none, another gate holds
    // the line.
    if (away.code == kXmsA20StillEnabled) held_by = HoldersSeen(GatesHolding(0, sources));
    return false;
  }
  if (!DriverSaysOn()) return true;
  switch (SeeWhatHoldsTheLine(sources)) {
    case DriverHold::Count:
      break;
    case DriverHold::Gates:
      held_by = GatesHolding(0, sources);
      return true;
    case DriverHold::Unknown:
      held_by = HoldersSeen(GatesHolding(0, sources));
      return true;
    case DriverHold::NoSwitch:
      held_by = kHeldNoSwitch;
      return true;
  }
  extra = true;
  uint8_t set = GatesSet(sources);
  if (XmsSwitch(false, away)) {
    // Still on: a gate bit that went off with this disable was the
    // driver's, switched off at a count of none, and the other gate holds
    // the line; else the count still holds it.
    held_by = GatesSet(sources) != set ? GatesHolding(0, sources) : uint8_t(kHeldByDriver);
    return true;
  }
  // "A20 still enabled" has cancelled the enable all the same, and another
  // gate holds the line; any other error was a refusal: nothing was
  // cancelled.
  extra = away.code == kXmsA20StillEnabled;
  if (extra) held_by = HoldersSeen(GatesHolding(0, sources));
  return false;
}

// The driver's plan: from off, a local enable and a local disable; from
// on, XmsAwayFromOn, then the way back's enable, which gives back the
// enable the extra disable took, or else is cancelled at the end. Every
// enable of A20SCAN's own is cancelled, so the count is as on entry.
void TryXms(const Sources& sources, MethodResult& result) {
  bool entry = sources.real;
  StartMethod(entry, result);
  if (!sources.driver) {
    result.no_driver = true;
    result.outcome = Outcome::NotSupported;
    return;
  }
  bool extra = false;
  bool done = entry ? XmsAwayFromOn(sources, result.away, extra, result.held_by)
                    : XmsSwitch(true, result.away);
  if (!done) {
    Direction give_back = {true, Step::NotRun, 0, 0};
    if (extra) XmsSwitch(true, give_back);
    Judge(result);
    return;
  }
  Confirm(result.away.on, result.away);
  if (result.away.step == Step::Settled) result.held_by = 0;
  if (XmsSwitch(result.back.on, result.back)) {
    Confirm(result.back.on, result.back);
    Direction undo = {false, Step::NotRun, 0, 0};
    if (entry && !extra) XmsSwitch(false, undo);
  }
  Judge(result);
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
    {kWorksBios, kBiosLabel, TryBios},
    {kWorksKbc, kKbcLabel, TryKbc},
    {kWorksPort92, kPort92Label, TryPort92},
    {kWorksXms, kXmsLabel, TryXms},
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
  // bit counts once two answers in a row agree. Where port 64h reads FFh
  // (no 8042: every status bit set, the input buffer never empty) each wait
  // would run to its bound: nothing is sent.
  sources.kbc_present = PortIn(kKbcStatusPort) != kUndecodedPort;
  if (sources.kbc_present) {
    bool first = AtA20Enabled();
    sources.at = AtA20Enabled();
    sources.at_known = first == sources.at;
    if (!sources.at_known) {
      bool second = sources.at;
      sources.at = AtA20Enabled();
      sources.at_known = second == sources.at;
    }
  }
  sources.port92_present = PortIn(kPort92) != kUndecodedPort;
  sources.ps2 = Ps2A20Enabled();
  BiosA20Answer status = CallBiosA20(kBiosA20Status);
  sources.bios_status_known = status.done;
  sources.bios_status = status.AL != 0x00;
  BiosA20Answer support = CallBiosA20(kBiosA20Support);
  sources.bios_support_known = support.done;
  sources.bios_support = support.BX;
  // A gate switched just before A20SCAN started (DOS loading high, the
  // program before) may not have reached the memory yet: where the driver,
  // else the BIOS, else the gate bits say otherwise than the first test,
  // the memory gets the tests a switch gets.
  bool said;
  if (sources.driver && !sources.xms_failed) {
    said = sources.xms;
  } else if (sources.bios_status_known) {
    said = sources.bios_status;
  } else {
    said = (sources.at_known && sources.at) || (sources.port92_present && sources.ps2);
  }
  if (said != sources.real) {
    Direction check = {said, Step::NotRun, 0, 0};
    Confirm(said, check);
    if (check.step == Step::Settled) sources.real = said;
  }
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
  if (check.step != Step::Settled && entry.kbc_present) {
    KbcSwitch(entry.real);
    left.kbc_differs =
        entry.at_known && entry.at != entry.real && AtA20Enabled() == entry.real;
    Confirm(entry.real, check);
  }
  if (check.step != Step::Settled && entry.port92_present) {
    Port92SetA20(entry.real);
    left.port92_differs = entry.ps2 != entry.real && Ps2A20Enabled() == entry.real;
    Confirm(entry.real, check);
  }
  if (check.step != Step::Settled) {
    result.restore = Restore::Failed;
  } else if (away && result.back.step != Step::Settled) {
    result.restore = Restore::ByGates;
  }
}

}  // namespace a20scan
