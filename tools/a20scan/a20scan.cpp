// A20SCAN: which ways of switching A20 work on this PC, and which of the
// sources that show the line can be believed. Reads every source on entry
// (XMS driver, memory wrap, 8042, port 92h, the BIOS service), then tries
// each method (BIOS INT 15h, 8042, port 92h, XMS driver) away from the
// entry state and back, confirmed by the memory wrap, and leaves the
// machine as it came.
//
//   A20SCAN [/I]
#include "a20scan.h"

#include "args.h"
#include "bios_a20_call.h"
#include "clear_bytes.h"
#include "console.h"
#include "hex_text.h"
#include "machine.h"
#include "probes.h"
#include "register_pack.h"
#include "xms_report.h"

namespace a20scan {

namespace {

const char kXmsLabel[] = "  XMS driver (07h):   ";
const char kRealLabel[] = "  Memory wrap (Real): ";
const char kAtLabel[] = "  8042 (AT):          ";
const char kPs2Label[] = "  Port 92h (PS/2):    ";
const char kBiosStatusLabel[] = "  BIOS (2402h):       ";
const char kBiosSupportLabel[] = "  BIOS gates (2403h): ";

static_assert(sizeof kXmsLabel - 1 == kLabelLength, "label column");
static_assert(sizeof kRealLabel - 1 == kLabelLength, "label column");
static_assert(sizeof kAtLabel - 1 == kLabelLength, "label column");
static_assert(sizeof kPs2Label - 1 == kLabelLength, "label column");
static_assert(sizeof kBiosStatusLabel - 1 == kLabelLength, "label column");
static_assert(sizeof kBiosSupportLabel - 1 == kLabelLength, "label column");

const char kNotSupported[] = "not supported";

void WriteHelp() {
  WriteLine("A20SCAN.EXE [/I]");
  WriteLine("  A20 Switching Methods Scan");
  WriteLine("  /I - Info Only, no tests");
  WriteLine("  Exit code 192 + 1 BIOS, 2 8042, 4 port 92h, 8 XMS for each that works");
}

// ---------------------------------------------------------------------------
// The source block
// ---------------------------------------------------------------------------

void WriteBiosSupport(const Sources& sources) {
  WriteText(kBiosSupportLabel);
  if (!sources.bios_support_known) {
    WriteLine(kNotSupported);
    return;
  }
  bool kbc = (sources.bios_support & kBiosSupportsKbc) != 0;
  bool port92 = (sources.bios_support & kBiosSupportsPort92) != 0;
  if (kbc && port92) {
    WriteLine("8042, port 92h");
  } else if (kbc) {
    WriteLine("8042");
  } else if (port92) {
    WriteLine("port 92h");
  } else {
    WriteLine("none");
  }
}

void PrintSources(const Sources& sources) {
  WriteLine("A20 sources on entry:");
  if (sources.driver) {
    WriteText(kXmsLabel);
    if (sources.xms_failed) {
      WriteText("error ");
      WriteText(HexByte(sources.xms_error).chars);
      WriteLine("h");
    } else {
      WriteStatusWord(sources.xms);
    }
  }
  WriteStatusLine(kRealLabel, sources.real);
  if (sources.kbc_present) {
    WriteStatusLine(kAtLabel, sources.at);
  } else {
    WriteText(kAtLabel);
    WriteLine(kNotSupported);
  }
  WriteStatusLine(kPs2Label, sources.ps2);
  WriteText(kBiosStatusLabel);
  if (sources.bios_status_known) {
    WriteStatusWord(sources.bios_status);
  } else {
    WriteLine(kNotSupported);
  }
  WriteBiosSupport(sources);
}

// ---------------------------------------------------------------------------
// The method lines
// ---------------------------------------------------------------------------

// "on: 1 test", "off: none of 1000", "on: error 82h".
void WriteDirection(const Direction& direction) {
  WriteText(direction.on ? "on: " : "off: ");
  switch (direction.step) {
    case Step::Settled:
      WriteDecimal(direction.tests);
      WriteText(direction.tests == 1 ? " test" : " tests");
      break;
    case Step::NoChange:
      WriteText("none of ");
      WriteDecimal(direction.tests);
      break;
    case Step::CallFailed:
      WriteText("error ");
      WriteText(HexByte(direction.code).chars);
      WriteText("h");
      break;
    case Step::NoAnswer:
      WriteText("no answer");
      break;
    case Step::NotRun:
      WriteText("not tried");
      break;
  }
}

// "not supported (no XMS driver)", "fails (2401h: error 01h)".
void WriteNotSupported(const MethodResult& result) {
  WriteText(result.outcome == Outcome::Fails ? "fails" : kNotSupported);
  if (result.no_driver) {
    WriteText(" (no XMS driver)");
  } else if (result.no_kbc) {
    WriteText(" (no 8042 answers)");
  } else if (result.port92_absent) {
    WriteText(" (port reads FFh)");
  } else {
    // The BIOS's answer to its first call.
    WriteText(" (");
    WriteText(result.away.on ? "2401h: " : "2400h: ");
    if (result.away.step == Step::NoAnswer) {
      WriteText("no answer");
    } else {
      WriteText("error ");
      WriteText(HexByte(result.away.code).chars);
      WriteText("h");
    }
    WriteText(")");
  }
}

// The outcome, then the directions that tell it: both for a method that
// switched away, the one away for a method that did not.
void WriteOutcome(const MethodResult& result) {
  switch (result.outcome) {
    case Outcome::NotSupported:
    case Outcome::Fails:
      WriteNotSupported(result);
      return;
    case Outcome::Works:
      WriteText("works");
      break;
    case Outcome::OnOnly:
      WriteText("switches on only");
      break;
    case Outcome::OffOnly:
      WriteText("switches off only");
      break;
    case Outcome::NoEffect:
      WriteText("no effect");
      break;
  }
  WriteText(" (");
  WriteDirection(result.away);
  if (result.away.step == Step::Settled) {
    WriteText(", ");
    WriteDirection(result.back);
  }
  WriteText(")");
}

// The BIOS keyboard buffer's head and tail (0040:001Ah, 001Ch). Some
// 8042s (DOSBox's) raise IRQ 1 for every answer, and the BIOS stores it as
// a key: a D0h answer with A20 on is the "1" key.
struct KeyboardEnds {
  uint16_t head;
  uint16_t tail;
};

const uint16_t kBiosDataSegment = 0x0040;
const uint16_t kKeyboardHeadOffset = 0x001A;
const uint16_t kKeyboardTailOffset = 0x001C;

KeyboardEnds ReadKeyboardEnds() {
  uint8_t bytes[4];
  ReadMemory(kBiosDataSegment, kKeyboardHeadOffset, bytes, sizeof bytes);
  KeyboardEnds ends;
  ends.head = uint16_t(bytes[0] | (bytes[1] << 8));
  ends.tail = uint16_t(bytes[2] | (bytes[3] << 8));
  return ends;
}

// Takes out of the buffer the keys that arrived since `entry`, while
// A20SCAN talked to the 8042; the keys that were there stay. Only where
// nothing was read from the buffer meanwhile (the head as it was): the
// tail goes back to where it was.
void DropKeysSince(const KeyboardEnds& entry) {
  InterruptsOff();
  KeyboardEnds now = ReadKeyboardEnds();
  if (now.head == entry.head && now.tail != entry.tail) {
    WriteMemoryWord(kBiosDataSegment, kKeyboardTailOffset, entry.tail);
  }
  InterruptsOn();
}

// The scan so far: the methods that work, whether the line is where it
// was on entry, which every method needs to start from, and what the last
// way back left different.
struct Scan {
  uint8_t works;
  bool at_entry;
  GatesLeft left;
  bool moved;  // some method's switch showed in the memory
  // The BIOS, 8042 and port 92h methods that switched something (their
  // exit-code bits): they went behind the XMS driver's back.
  uint8_t behind;
  bool v86;  // a memory manager answers for the ports and the wrap
};

void WriteEntryState(const Sources& sources) { WriteText(StatusText(sources.real)); }

// What kept the line on when a switch off showed nothing, e.g.
// "    A20 stays on, with port 92h's bit set": on a board that combines the
// two gates that bit holds it.
void WriteHeldBy(uint8_t held_by) {
  if (held_by == 0) return;
  if (held_by == kHeldByDriver) {
    WriteLine("    A20 stays on: the driver still counts other local enables");
    return;
  }
  if (held_by == kHeldNoSwitch) {
    WriteLine("    A20 stays on: the driver's local enable moves no gate");
    return;
  }
  WriteText("    A20 stays on, with ");
  if (held_by == (kHeldByKbc | kHeldByPort92)) {
    WriteLine("the 8042's and port 92h's bits set");
  } else {
    WriteText(held_by == kHeldByKbc ? "the 8042's" : "port 92h's");
    WriteLine(" bit set");
  }
}

// The label stands on the screen before the method runs, so that a machine
// that hangs in one shows which; the result follows once the line is back.
// Both gates go back to their entry bits, confirmed by the memory wrap,
// before anything more is written, which also brings back a line the
// method could not; if even that fails, the methods after it are not tried.
void ScanMethod(const Method& method, const Sources& sources, Scan& scan) {
  WriteText(method.label);
  if (!scan.at_entry) {
    WriteLine("not tried");
    return;
  }
  MethodResult result;
  method.try_method(sources, result);
  RestoreGates(sources, result, scan.left);
  WriteOutcome(result);
  WriteLineEnd();
  WriteHeldBy(result.held_by);
  if (result.restore == Restore::ByGates) {
    WriteText("    A20 put back to ");
    WriteEntryState(sources);
    WriteLine(" through the 8042 and port 92h");
  } else if (result.restore == Restore::Failed) {
    WriteText("    A20 could not be put back to ");
    WriteEntryState(sources);
    WriteLine(": no further method is tried");
    scan.at_entry = false;
  }
  if (result.outcome == Outcome::Works) scan.works = uint8_t(scan.works | method.bit);
  if (result.away.step == Step::Settled) scan.moved = true;
  bool switched = result.outcome != Outcome::NotSupported && result.outcome != Outcome::Fails;
  if (switched && method.bit != kWorksXms) scan.behind = uint8_t(scan.behind | method.bit);
}

// "Port 92h is left Enabled, not Disabled as on entry."
void WriteGateLeft(const char* gate, bool entry) {
  WriteText(gate);
  WriteText(" is left ");
  WriteText(StatusText(!entry));
  WriteText(", not ");
  WriteText(StatusText(entry));
  WriteLine(" as on entry.");
}

// "The BIOS, 8042 and port 92h tests went behind the XMS driver's back:",
// naming only the methods that switched something.
void WriteBehindTheDriver(uint8_t behind) {
  const char* names[3] = {"BIOS", "8042", "port 92h"};
  const uint8_t bits[3] = {kWorksBios, kWorksKbc, kWorksPort92};
  uint8_t count = 0;
  for (uint8_t i = 0; i < 3; ++i) {
    if ((behind & bits[i]) != 0) ++count;
  }
  WriteText("The ");
  uint8_t written = 0;
  for (uint8_t i = 0; i < 3; ++i) {
    if ((behind & bits[i]) == 0) continue;
    if (written > 0) WriteText(written + 1 == count ? " and " : ", ");
    WriteText(names[i]);
    ++written;
  }
  WriteLine(count == 1 ? " test went behind the XMS driver's back:"
                       : " tests went behind the XMS driver's back:");
  WriteLine(count == 1 ? "its own A20 count is untouched by it."
                       : "its own A20 count is untouched by them.");
}

void WriteClosing(const Sources& sources, const Scan& scan) {
  bool now = RealA20Enabled();
  if (now && sources.real && !scan.moved) {
    // Memory that never wrapped tells nothing of the gate: a line fixed on
    // and memory that ignores the line look alike from here.
    WriteLine("A20 is Enabled in the memory, as on entry: no method made it wrap,");
    WriteLine("so the memory cannot show where the gates left the line.");
  } else {
    WriteText("A20 is ");
    WriteText(StatusText(now));
    if (now == sources.real) {
      WriteLine(" again, as on entry.");
    } else {
      WriteText(", not ");
      WriteEntryState(sources);
      WriteLine(" as on entry.");
    }
  }
  if (scan.left.kbc_differs) WriteGateLeft("The 8042's A20 bit", sources.at);
  if (scan.left.port92_differs) WriteGateLeft("Port 92h's A20 bit", sources.ps2);
  // Under a memory manager the ports are its own, and what they change is
  // the state its XMS driver reports: nothing went behind anybody's back.
  if (sources.driver && !scan.v86 && scan.behind != 0) WriteBehindTheDriver(scan.behind);
}

}  // namespace

}  // namespace a20scan

extern "C" void A20ScanMain() {
  using namespace a20scan;

  // Exit codes 192 to 207 are results: an output error there ends with 255.
  ResultCodeFirst = kExitBase;
  ResultCodeLast = kExitLast;
  if (HelpRequested()) {
    WriteHelp();
    ExitProgram(0);
  }
  bool info_only = SwitchGiven("/I");

  // The driver is found and reported as DORVANT does.
  Sources sources;
  ClearBytes(&sources, sizeof sources);
  RegisterPack pack;
  sources.driver = ReportXmsDriver(pack);
  WriteLineEnd();
  // An 8086 or 8088 has 20 address lines: the wrap is its arithmetic, and
  // there is no gate to switch.
  uint8_t processor = ProcessorClass();
  if (processor == kProcessor8086) {
    WriteLine("An 8086/8088 has no A20 line: FFFF:0010 is 0000:0000, no method to try.");
    ExitProgram(info_only ? 0 : kExitBase);
  }
  bool v86 = (MachineStatusWord() & kMswProtectionEnable) != 0;
  if (v86) {
    WriteLine("A memory manager runs DOS in virtual 8086 mode: it answers for the ports");
    WriteLine("and the memory wrap, so the results are what it lets through.");
    WriteLineEnd();
  }
  KeyboardEnds keys = ReadKeyboardEnds();
  ReadSources(sources);
  if (info_only) DropKeysSince(keys);
  PrintSources(sources);
  if (info_only) ExitProgram(0);

  // One method at a time, each from the entry state and back to it.
  WriteLineEnd();
  WriteText("Methods, each switched to ");
  WriteText(StatusText(!sources.real));
  WriteLine(" and back:");
  Scan scan = {0, true, {false, false}, false, 0, v86};
  for (uint8_t i = 0; i < sizeof kMethods / sizeof kMethods[0]; ++i) {
    ScanMethod(kMethods[i], sources, scan);
  }

  DropKeysSince(keys);
  WriteLineEnd();
  WriteClosing(sources, scan);
  ExitProgram(uint8_t(kExitBase + scan.works));
}
