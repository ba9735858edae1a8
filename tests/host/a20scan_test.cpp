// A20SCAN over the simulated PC: whole runs by their exact output and exit
// code on the machines that matter, and after each run the machine as it
// came (the line, both gates, interrupts on, no reset, nothing written to
// the console while the line was away from its entry state).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "library_run.h"
#include "tools/a20scan/a20scan.h"
#include "driver_report.h"

namespace {

const std::string kReport = std::string(kDefaultDriverReport) + "\r\n";
const char kNoDriver[] = "No XMS Driver\r\n\r\n";

const char kOn[] = "Enabled";
const char kOff[] = "Disabled";
const char kNotSupported[] = "not supported";
const char kBothGates[] = "8042, port 92h";

const char kHelp[] =
    "A20SCAN.EXE [/I]\r\n"
    "  A20 Switching Methods Scan\r\n"
    "  /I - Info Only, no tests\r\n"
    "  Exit code 192 + 1 BIOS, 2 8042, 4 port 92h, 8 XMS for each that works\r\n";

// The source block; a null XMS state leaves its line out (no driver).
std::string Sources(const char* xms, const char* real, const char* at, const char* ps2,
                    const char* bios_status, const char* bios_support) {
  std::string text = "A20 sources on entry:\r\n";
  if (xms != nullptr) text += std::string("  XMS driver (07h):   ") + xms + "\r\n";
  text += std::string("  Memory wrap (Real): ") + real + "\r\n";
  text += std::string("  8042 (AT):          ") + at + "\r\n";
  text += std::string("  Port 92h (PS/2):    ") + ps2 + "\r\n";
  text += std::string("  BIOS (2402h):       ") + bios_status + "\r\n";
  text += std::string("  BIOS gates (2403h): ") + bios_support + "\r\n";
  return text;
}

const std::string kSourcesOff = Sources(kOff, kOff, kOff, kOff, kOff, kBothGates);

// The method block: heading, then one line per method, each possibly
// followed by a line of its own (a put-back note).
std::string Methods(bool entry_on, const std::string& bios, const std::string& kbc,
                    const std::string& port92, const std::string& xms) {
  return std::string("\r\nMethods, each switched to ") + (entry_on ? kOff : kOn) +
         " and back:\r\n"
         "  BIOS (2401h/2400h): " + bios + "\r\n"
         "  8042 (D1h):         " + kbc + "\r\n"
         "  Port 92h (bit 1):   " + port92 + "\r\n"
         "  XMS (05h/06h):      " + xms + "\r\n";
}

// With a driver, the methods that switched something went behind its
// back: `behind` names them as the screen does.
std::string Closing(bool entry_on, bool driver, const char* behind = "BIOS, 8042 and port 92h") {
  std::string text = std::string("\r\nA20 is ") + (entry_on ? kOn : kOff) +
                     " again, as on entry.\r\n";
  if (driver) {
    text += std::string("The ") + behind + " tests went behind the XMS driver's back:\r\n" +
            "its own A20 count is untouched by them.\r\n";
  }
  return text;
}

// With A20 on at entry and no method that made the memory wrap, the memory
// cannot tell a line fixed on from memory that ignores the line.
std::string ClosingUnwrapped(bool driver) {
  std::string text =
      "\r\nA20 is Enabled in the memory, as on entry: no method made it wrap,\r\n"
      "so the memory cannot show where the gates left the line.\r\n";
  if (driver) {
    text +=
        "The BIOS, 8042 and port 92h tests went behind the XMS driver's back:\r\n"
        "its own A20 count is untouched by them.\r\n";
  }
  return text;
}

const char kWorks[] = "works (on: 1 test, off: 1 test)";
const char kWorksFromOn[] = "works (off: 1 test, on: 1 test)";
const char kWorks4[] = "works (on: 4 tests, off: 4 tests)";
const char kWorks1000[] = "works (on: 1000 tests, off: 1000 tests)";
const char kNoEffectOn[] = "no effect (on: none of 1000)";
const char kNoEffectOff[] = "no effect (off: none of 1000)";
const char kHeldByKbc[] = "\r\n    A20 stays on, with the 8042's bit set";
const char kHeldByPort92[] = "\r\n    A20 stays on, with port 92h's bit set";
const char kPutBackOff[] = "\r\n    A20 put back to Disabled through the 8042 and port 92h";
const char kPutBackOn[] = "\r\n    A20 put back to Enabled through the 8042 and port 92h";

const std::string kDefaultScreen = std::string(kReport) + kSourcesOff +
                                   Methods(false, kWorks, kWorks, kWorks, kWorks) +
                                   Closing(false, true);

constexpr int kAllWork = 0xC0 + 0x0F;

// The machine after a run is the machine before it, and nothing reached
// the console while the line was away from where it was on entry.
void ExpectLeftAsItCame(const HostRun& run, const sim::Pc& before) {
  EXPECT_EQ(run.result.fault, "");
  EXPECT_TRUE(run.result.interrupts_on_at_exit);
  EXPECT_TRUE(run.pc.board.resets.empty());
  bool entry = sim::A20Line(before);
  EXPECT_EQ(sim::A20Line(run.pc), entry);
  EXPECT_EQ(run.pc.kbc.output_port, before.kbc.output_port);
  EXPECT_EQ(run.pc.port92.value, before.port92.value);
  for (const sim::ConsoleWrite& write : run.pc.console.writes) {
    EXPECT_EQ(write.a20, entry) << "written with the line away: " << write.bytes;
  }
}

sim::Pc MachineBefore(const std::string& description) {
  sim::Pc pc;
  std::string error;
  EXPECT_TRUE(sim::BuildMachine(pc, description, &error)) << error;
  return pc;
}

// ---------------------------------------------------------------------------
// The default PC
// ---------------------------------------------------------------------------

TEST(A20Scan, DefaultPcEveryMethodWorks) {
  HostRun run;
  RunOnMachine(run, "", "A20SCAN", {});
  ExpectLeftAsItCame(run, MachineBefore(""));
  EXPECT_EQ(run.out(), kDefaultScreen);
  EXPECT_EQ(run.err(), "");
  EXPECT_EQ(run.result.exit_code, kAllWork);
  // Every BIOS function once for the sources, and one enable and one
  // disable; the driver's pair leaves its count where it was.
  EXPECT_EQ(run.pc.bios_a20.calls[0], 1u);
  EXPECT_EQ(run.pc.bios_a20.calls[1], 1u);
  EXPECT_EQ(run.pc.bios_a20.calls[2], 1u);
  EXPECT_EQ(run.pc.bios_a20.calls[3], 1u);
  EXPECT_EQ(run.pc.xms.calls[0x05], 1u);
  EXPECT_EQ(run.pc.xms.calls[0x06], 1u);
  EXPECT_EQ(run.pc.xms.calls[0x07], 1u);
  EXPECT_EQ(run.pc.xms.local_enables, 0u);
  // The 8042 leaves its sequences with the keyboard on, and no write to
  // either gate ever carried a reset bit.
  EXPECT_EQ(run.pc.kbc.command_byte, 0x47);
  for (const sim::PortAccess& access : run.pc.trace) {
    if (access.write && access.port == 0x92) {
      EXPECT_EQ(access.value & 0x01, 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Whole runs, one row each
// ---------------------------------------------------------------------------

struct ScanCase {
  const char* name;
  const char* machine;
  std::vector<std::string> words;
  std::string out;
  int exit_code;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class A20ScanRun : public ::testing::TestWithParam<ScanCase> {};

TEST_P(A20ScanRun, WritesExactlyAndLeavesTheMachineAsItCame) {
  const ScanCase& c = GetParam();
  HostRun run;
  RunOnMachine(run, c.machine, "A20SCAN", c.words);
  ExpectLeftAsItCame(run, MachineBefore(c.machine));
  EXPECT_EQ(run.out(), c.out);
  EXPECT_EQ(run.err(), "");
  EXPECT_EQ(run.result.exit_code, c.exit_code);
}

std::string ScanName(const ::testing::TestParamInfo<ScanCase>& info) {
  return info.param.name;
}

const std::string kInfoOnly = std::string(kReport) + kSourcesOff;

INSTANTIATE_TEST_SUITE_P(
    HelpAndInfo, A20ScanRun,
    ::testing::Values(
        ScanCase{"Question", "", {"/?"}, kHelp, 0},
        ScanCase{"LowerH", "", {"/h"}, kHelp, 0},
        ScanCase{"UpperH", "", {"/H"}, kHelp, 0},
        ScanCase{"HelpBeforeInfo", "", {"/?", "/I"}, kHelp, 0},
        // Help only as the first argument; /I anywhere.
        ScanCase{"InfoOnly", "", {"/I"}, kInfoOnly, 0},
        ScanCase{"InfoOnlyLower", "", {"/i"}, kInfoOnly, 0},
        ScanCase{"InfoThenQuestion", "", {"/I", "/?"}, kInfoOnly, 0},
        ScanCase{"InfoSecond", "", {"x", "/i"}, kInfoOnly, 0},
        ScanCase{"OtherWordsScan", "", {"/X", "/info"}, kDefaultScreen, kAllWork}),
    ScanName);

INSTANTIATE_TEST_SUITE_P(
    Machines, A20ScanRun,
    ::testing::Values(
        // Only port 92h: no BIOS service, an 8042 without D1h, a driver that
        // reports success and switches nothing.
        ScanCase{"OnlyPort92", "--bios-a20=absent --kbc-d1=ignore --xms-gate=none", {},
                 std::string(kReport) +
                     Sources(kOff, kOff, kOff, kOff, kNotSupported, kNotSupported) +
                     Methods(false, "not supported (2401h: error 86h)", kNoEffectOn, kWorks,
                             kNoEffectOn) +
                     Closing(false, true, "8042 and port 92h"),
                 0xC4},
        // 2403h claims both gates, 2401h reports success, nothing moves.
        ScanCase{"BiosClaimsSupportItLacks", "--bios-a20-gate=none", {},
                 std::string(kReport) + kSourcesOff +
                     Methods(false, kNoEffectOn, kWorks, kWorks, kWorks) +
                     Closing(false, true),
                 0xCE},
        // The XMS driver switches through port 92h here, so that it does
        // not depend on the 8042.
        ScanCase{"KbcIgnoresD1", "--kbc-d1=ignore --xms-gate=port92", {},
                 std::string(kReport) + kSourcesOff +
                     Methods(false, kWorks, kNoEffectOn, kWorks, kWorks) +
                     Closing(false, true),
                 0xCD},
        // An undecoded port reads FFh: the PS/2 source shows Enabled, and a
        // BIOS that switches through port 92h switches nothing.
        ScanCase{"Port92Absent", "--port92=absent", {},
                 std::string(kReport) + Sources(kOff, kOff, kOff, kOn, kOff, kBothGates) +
                     Methods(false, kNoEffectOn, kWorks, "not supported (port reads FFh)",
                             kWorks) +
                     Closing(false, true, "BIOS and 8042"),
                 0xCA},
        ScanCase{"DriverEnableWithoutEffect", "--xms-gate=none", {},
                 std::string(kReport) + kSourcesOff +
                     Methods(false, kWorks, kWorks, kWorks, kNoEffectOn) +
                     Closing(false, true),
                 0xC7},
        ScanCase{"DriverEnableFails", "--xms-script=05:0000:82", {},
                 std::string(kReport) + kSourcesOff +
                     Methods(false, kWorks, kWorks, kWorks, "no effect (on: error 82h)") +
                     Closing(false, true),
                 0xC7},
        ScanCase{"DriverQueryFails", "--xms-script=07:0000:80", {},
                 std::string(kReport) +
                     Sources("error 80h", kOff, kOff, kOff, kOff, kBothGates) +
                     Methods(false, kWorks, kWorks, kWorks, kWorks) + Closing(false, true),
                 kAllWork},
        ScanCase{"NoDriver", "--xms=absent", {},
                 std::string(kNoDriver) +
                     Sources(nullptr, kOff, kOff, kOff, kOff, kBothGates) +
                     Methods(false, kWorks, kWorks, kWorks, "not supported (no XMS driver)") +
                     Closing(false, false),
                 0xC7},
        ScanCase{"BiosUnanswered", "--bios-a20=unanswered", {},
                 std::string(kReport) +
                     Sources(kOff, kOff, kOff, kOff, kNotSupported, kNotSupported) +
                     Methods(false, "not supported (2401h: no answer)", kWorks, kWorks,
                             kWorks) +
                     Closing(false, true, "8042 and port 92h"),
                 0xCE},
        ScanCase{"BiosFailingWithCarry", "--bios-a20=failing", {},
                 std::string(kReport) + kSourcesOff +
                     Methods(false, "fails (2401h: error 01h)", kWorks, kWorks,
                             kWorks) +
                     Closing(false, true, "8042 and port 92h"),
                 0xCE},
        ScanCase{"BiosThroughKbc", "--bios-a20-gate=kbc --bios-a20-support=0001", {},
                 std::string(kReport) + Sources(kOff, kOff, kOff, kOff, kOff, "8042") +
                     Methods(false, kWorks, kWorks, kWorks, kWorks) + Closing(false, true),
                 kAllWork},
        ScanCase{"BiosClaimsNoGate", "--bios-a20-support=0000", {},
                 std::string(kReport) + Sources(kOff, kOff, kOff, kOff, kOff, "none") +
                     Methods(false, kWorks, kWorks, kWorks, kWorks) + Closing(false, true),
                 kAllWork},
        // On through the 8042, as a BIOS leaves it: the gates are ORed, so
        // port 92h (and the BIOS, which uses it) cannot switch it off.
        ScanCase{"EntryOnThroughKbc", "--a20=on", {},
                 std::string(kReport) + Sources(kOn, kOn, kOn, kOff, kOn, kBothGates) +
                     Methods(true, std::string(kNoEffectOff) + kHeldByKbc, kWorksFromOn,
                             std::string(kNoEffectOff) + kHeldByKbc, kWorksFromOn) +
                     Closing(true, true),
                 0xCA},
        ScanCase{"EntryOnThroughPort92", "--port92=02 --xms-gate=port92", {},
                 std::string(kReport) + Sources(kOn, kOn, kOff, kOn, kOn, kBothGates) +
                     Methods(true, kWorksFromOn, std::string(kNoEffectOff) + kHeldByPort92,
                             kWorksFromOn, kWorksFromOn) +
                     Closing(true, true),
                 0xCD},
        // A driver whose disable reports success and does nothing: the line
        // stays on, and both gates put it back.
        ScanCase{"DriverSwitchesOnOnly", "--xms-script=05:model,06:0001:00", {},
                 std::string(kReport) + kSourcesOff +
                     Methods(false, kWorks, kWorks, kWorks,
                             std::string("switches on only (on: 1 test, off: none of 1000)") +
                                 kPutBackOff) +
                     Closing(false, true),
                 0xC7},
        // A gate the memory follows only after a few wrap tests, and one
        // slower than the bound: 999 tests still seeing the old state is
        // the last that the 1000th test catches.
        ScanCase{"SlowGate", "--a20-settle=3", {},
                 std::string(kReport) + kSourcesOff +
                     Methods(false, kWorks4, kWorks4, kWorks4, kWorks4) +
                     Closing(false, true),
                 kAllWork},
        ScanCase{"GateSettlingAtTheBound", "--a20-settle=999 --xms=absent", {},
                 std::string(kNoDriver) +
                     Sources(nullptr, kOff, kOff, kOff, kOff, kBothGates) +
                     Methods(false, kWorks1000, kWorks1000, kWorks1000,
                             "not supported (no XMS driver)") +
                     Closing(false, false),
                 0xC7},
        ScanCase{"GateSlowerThanTheBound", "--a20-settle=1000 --xms=absent", {},
                 std::string(kNoDriver) +
                     Sources(nullptr, kOff, kOff, kOff, kOff, kBothGates) +
                     Methods(false, kNoEffectOn, kNoEffectOn, kNoEffectOn,
                             "not supported (no XMS driver)") +
                     Closing(false, false),
                 0xC0},
        // An 8042 that carries out D1h but never answers D0h: the AT line
        // reads the stale byte, and the line the driver could not switch
        // off is still put back through both gates.
        ScanCase{"SilentKbcAndDriverSwitchesOnOnly",
                 "--kbc=silent:DD --xms-script=05:model,06:0001:00", {},
                 std::string(kReport) + kSourcesOff +
                     Methods(false, kWorks, kWorks, kWorks,
                             std::string("switches on only (on: 1 test, off: none of 1000)") +
                                 kPutBackOff) +
                     Closing(false, true),
                 0xC7},
        // No gate at all (v86): the line is on and stays on; the gates read
        // back their own bits, and the driver's disable answers 94h.
        ScanCase{"NoGate", "--a20-gates=none", {},
                 std::string(kReport) + Sources(kOn, kOn, kOff, kOff, kOn, kBothGates) +
                     Methods(true, kNoEffectOff, kNoEffectOff, kNoEffectOff,
                             "no effect (off: error 94h)") +
                     ClosingUnwrapped(true),
                 0xC0},
        ScanCase{"DriverSwitchesOffOnly", "--a20=on --xms-script=05:0001:00", {},
                 std::string(kReport) + Sources(kOn, kOn, kOn, kOff, kOn, kBothGates) +
                     Methods(true, std::string(kNoEffectOff) + kHeldByKbc, kWorksFromOn,
                             std::string(kNoEffectOff) + kHeldByKbc,
                             std::string("switches off only (off: 1 test, on: none of 1000)") +
                                 kPutBackOn) +
                     Closing(true, true),
                 0xC2},
        // A driver that never looks at the line: its disable switches the
        // 8042 off and reports success, port 92h's bit holds the line, and
        // the screen says so; no disable beyond A20SCAN's own is made.
        ScanCase{"UncheckingDriverPort92Holds", "--port92-value=02 --xms-check=none", {},
                 std::string(kReport) + Sources(kOn, kOn, kOff, kOn, kOn, kBothGates) +
                     Methods(true, kWorksFromOn, std::string(kNoEffectOff) + kHeldByPort92,
                             kWorksFromOn, std::string(kNoEffectOff) + kHeldByPort92) +
                     Closing(true, true),
                 0xC5},
        // A driver that switches nothing, with the line on: its enable
        // does not bring the line back with both gates off.
        ScanCase{"SwitchlessDriverEntryOn", "--a20=on --xms-gate=none", {},
                 std::string(kReport) + Sources(kOn, kOn, kOn, kOff, kOn, kBothGates) +
                     Methods(true, std::string(kNoEffectOff) + kHeldByKbc, kWorksFromOn,
                             std::string(kNoEffectOff) + kHeldByKbc,
                             std::string(kNoEffectOff) +
                                 "\r\n    A20 stays on: the driver's local enable moves no gate") +
                     Closing(true, true),
                 0xC2}),
    ScanName);

// Memory that never wraps where the last write sets the line: every
// method's switch off shows nothing, and the way back's last write leaves
// the gate line off, which the memory cannot show; neither the method lines
// (no gate bit named as holding the line) nor the closing line claim
// anything about it (the machine is not as it came, and cannot be seen so).
TEST(A20Scan, MemoryThatNeverWrapsClaimsNothingOfTheGates) {
  const char machine[] =
      "--a20-gates=last-write --a20-wrap=never --a20=on --kbc-d1=ignore --xms=absent";
  HostRun run;
  RunOnMachine(run, machine, "A20SCAN", {});
  EXPECT_EQ(run.out(), std::string(kNoDriver) +
                           Sources(nullptr, kOn, kOn, kOff, kOn, kBothGates) +
                           Methods(true, kNoEffectOff, kNoEffectOff, kNoEffectOff,
                                   "not supported (no XMS driver)") +
                           ClosingUnwrapped(false));
  EXPECT_EQ(run.result.exit_code, 0xC0);
  EXPECT_EQ(run.result.fault, "");
}

// ---------------------------------------------------------------------------
// Older processors, no 8042, a memory manager
// ---------------------------------------------------------------------------

const char kEightySixLine[] =
    "An 8086/8088 has no A20 line: FFFF:0010 is 0000:0000, no method to try.\r\n";
const char kV86Lines[] =
    "A memory manager runs DOS in virtual 8086 mode: it answers for the ports\r\n"
    "and the memory wrap, so the results are what it lets through.\r\n\r\n";

// How many times the program touched a port.
size_t PortAccesses(const HostRun& run, uint16_t port) {
  size_t count = 0;
  for (const sim::PortAccess& access : run.pc.trace) {
    if (access.port == port) ++count;
  }
  return count;
}

INSTANTIATE_TEST_SUITE_P(
    OlderMachines, A20ScanRun,
    ::testing::Values(
        // A PC/XT: 8088, no 8042, no port 92h, no XMS. One line, no method.
        ScanCase{"PcXt", "--cpu=8086 --kbc=absent --port92=absent --xms=absent", {},
                 std::string(kNoDriver) + kEightySixLine, 0xC0},
        ScanCase{"PcXtInfoOnly", "--cpu=8086 --kbc=absent --port92=absent --xms=absent",
                 {"/I"}, std::string(kNoDriver) + kEightySixLine, 0},
        // An 8086 whose board has the AT's gates all the same: still no line.
        ScanCase{"EightySixWithGates", "--cpu=8086", {},
                 std::string(kReport) + kEightySixLine, 0xC0},
        // A 286 is an AT: every method as on a 386.
        ScanCase{"AtWith286", "--cpu=286", {}, kDefaultScreen, kAllWork},
        // A 286 on an XT-class board: no 8042, no port 92h, no BIOS service.
        ScanCase{"Xt286", "--cpu=286 --kbc=absent --port92=absent --bios-a20=absent --xms=absent",
                 {},
                 std::string(kNoDriver) +
                     Sources(nullptr, kOff, kNotSupported, kOn, kNotSupported, kNotSupported) +
                     Methods(false, "not supported (2401h: error 86h)",
                             "not supported (no 8042 answers)", "not supported (port reads FFh)",
                             "not supported (no XMS driver)") +
                     "\r\nA20 is Disabled again, as on entry.\r\n",
                 0xC0},
        // Only port 92h switched behind the driver's back: the sentence
        // names that one.
        ScanCase{"NoKbcDriverThroughPort92",
                 "--kbc=absent --bios-a20=absent --xms-gate=port92", {},
                 std::string(kReport) +
                     Sources(kOff, kOff, kNotSupported, kOff, kNotSupported, kNotSupported) +
                     Methods(false, "not supported (2401h: error 86h)",
                             "not supported (no 8042 answers)", kWorks, kWorks) +
                     "\r\nA20 is Disabled again, as on entry.\r\n"
                     "The port 92h test went behind the XMS driver's back:\r\n"
                     "its own A20 count is untouched by it.\r\n",
                 0xCC},
        // In virtual 8086 mode: the line before the sources, and no claim
        // about the driver's back.
        ScanCase{"Virtual8086", "--cpu-v86=yes", {},
                 std::string(kReport) + kV86Lines + kSourcesOff +
                     Methods(false, kWorks, kWorks, kWorks, kWorks) +
                     "\r\nA20 is Disabled again, as on entry.\r\n",
                 kAllWork},
        ScanCase{"Virtual8086InfoOnly", "--cpu-v86=yes", {"/I"},
                 std::string(kReport) + kV86Lines + kSourcesOff, 0}),
    ScanName);

// Where there is nothing to answer, A20SCAN does not wait for it: an 8086
// touches none of the gates' ports, and without an 8042 port 64h is read
// once and port 60h never.
TEST(A20Scan, NoWaitsWhereNothingAnswers) {
  HostRun xt;
  RunOnMachine(xt, "--cpu=8086 --kbc=absent --port92=absent --xms=absent", "A20SCAN", {});
  EXPECT_EQ(PortAccesses(xt, 0x64) + PortAccesses(xt, 0x60) + PortAccesses(xt, 0x92), 0u);
  HostRun no_kbc;
  RunOnMachine(no_kbc, "--cpu=286 --kbc=absent --port92=absent --xms=absent", "A20SCAN", {});
  EXPECT_EQ(PortAccesses(no_kbc, 0x64), 1u);
  EXPECT_EQ(PortAccesses(no_kbc, 0x60), 0u);
  EXPECT_EQ(no_kbc.result.fault, "");
}

// ---------------------------------------------------------------------------
// The keyboard buffer
// ---------------------------------------------------------------------------

// An 8042 whose every answer arrives as a key too (DOSBox): A20SCAN takes
// out the keys its 8042 talk made and leaves the one typed before it ran;
// KESTRIN, whose sequence is specified, leaves its own. With /I, on entry
// A20 on (D0h answers that read on), and where the buffer was empty.
TEST(A20Scan, TakesOutTheKeysItsTalkMade) {
  struct Case {
    const char* machine;
    std::vector<std::string> words;
    std::vector<uint16_t> left;
  };
  const Case cases[] = {
      {"--kbc-keys=answers --keys-typed=1E61", {}, {0x1E61}},
      {"--kbc-keys=answers --keys-typed=1E61,3062", {"/I"}, {0x1E61, 0x3062}},
      {"--kbc-keys=answers --a20=on --keys-typed=1E61", {}, {0x1E61}},
      {"--kbc-keys=answers", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    HostRun run;
    RunOnMachine(run, c.machine, "A20SCAN", c.words);
    EXPECT_EQ(run.result.fault, "");
    EXPECT_EQ(sim::BufferedKeys(run.pc), c.left);
    // The talk made keys: KESTRIN on the same machine leaves them.
    HostRun kestrin;
    RunOnMachine(kestrin, c.machine, "KESTRIN", {});
    EXPECT_GT(sim::BufferedKeys(kestrin.pc).size(), c.left.size());
  }
}

// ---------------------------------------------------------------------------
// Output errors
// ---------------------------------------------------------------------------

TEST(A20Scan, FailedWriteEndsWithTheDosErrorCode) {
  HostRun run;
  RunOnMachine(run, "--stdout=fail:5", "A20SCAN", {});
  ExpectLeftAsItCame(run, MachineBefore("--stdout=fail:5"));
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(run.err(), "Write error 5 on standard output\r\n");
  EXPECT_EQ(run.result.exit_code, 5);
}

// A20SCAN's results are exit codes 192 to 207: an output error whose DOS
// code falls there ends with 255, and its report still names the code. The
// other programs end with the code itself; above 255 every program reports
// and ends with 255.
TEST(A20Scan, OutputErrorsStayOutOfTheResultRange) {
  struct Case {
    const char* program;
    int code;
    int reported;
    int exit_code;
  };
  const Case cases[] = {
      {"A20SCAN", 191, 191, 191}, {"A20SCAN", 192, 192, 255}, {"A20SCAN", 200, 200, 255},
      {"A20SCAN", 207, 207, 255}, {"A20SCAN", 208, 208, 208}, {"A20SCAN", 256, 255, 255},
      {"TALMORE", 200, 200, 200}, {"DORVANT", 207, 207, 207}, {"TALMORE", 256, 255, 255},
  };
  for (const Case& c : cases) {
    std::string machine = "--stdout=fail:" + std::to_string(c.code);
    SCOPED_TRACE(std::string(c.program) + " " + machine);
    HostRun run;
    RunOnMachine(run, machine, c.program, {});
    EXPECT_EQ(run.out(), "");
    EXPECT_EQ(run.err(), "Write error " + std::to_string(c.reported) + " on standard output\r\n");
    EXPECT_EQ(run.result.exit_code, c.exit_code);
  }
}

// DOS loaded high holds one local enable, which A20SCAN cancels for its
// test and gives back; with two held by others the driver keeps the line
// on, and the screen says why.
TEST(A20Scan, DriverCountHoldingTheLine) {
  HostRun run;
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(run.pc, "--dos=high", &error)) << error;
  run.pc.xms.local_enables = 2;
  RunNext(run, "A20SCAN", {});
  EXPECT_NE(run.out().find("  XMS (05h/06h):      no effect (off: none of 1000)\r\n"
                           "    A20 stays on: the driver still counts other local enables\r\n"),
            std::string::npos)
      << run.out();
  EXPECT_EQ(run.pc.xms.local_enables, 2u);
  // Only the 8042, which the driver switched the line on with, gets it off.
  EXPECT_EQ(run.result.exit_code, 0xC2);
}

// The disk fills up with the 8042's label on it: its method has run and
// put the line back before the result is written, so the run ends with
// the machine as it came.
TEST(A20Scan, FullDiskDuringTheMethodsEndsAtTheEntryState) {
  size_t label = kDefaultScreen.find("  8042 (D1h):         ");
  ASSERT_NE(label, std::string::npos);
  size_t room = label + 22;
  std::string machine = "--stdout=full:" + std::to_string(room);
  HostRun run;
  RunOnMachine(run, machine, "A20SCAN", {});
  ExpectLeftAsItCame(run, MachineBefore(machine));
  EXPECT_EQ(run.out(), kDefaultScreen.substr(0, room));
  EXPECT_EQ(run.err(), "Write error 39 on standard output\r\n");
  EXPECT_EQ(run.result.exit_code, 39);
  // The 8042 was tried: its output port went on and off again.
  int d1_writes = 0;
  for (size_t i = 0; i + 1 < run.pc.trace.size(); ++i) {
    if (run.pc.trace[i].write && run.pc.trace[i].port == 0x64 && run.pc.trace[i].value == 0xD1) {
      ++d1_writes;
    }
  }
  EXPECT_GE(d1_writes, 2);
}

}  // namespace
