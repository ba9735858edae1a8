// BELMIRO over the simulated PC: whole runs by their exact output bytes and
// exit code, the pause by the tick count, the halts and the virtual time it
// took, and the one register pack as the driver received it call by call.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "library_run.h"
#include "tools/belmiro/belmiro.h"
#include "driver_report.h"

namespace {

constexpr uint64_t kTick = sim::kTickPeriodNs;
constexpr uint64_t kPauseHalts = 55;

const char kOn[] = "Enabled";
const char kOff[] = "Disabled";

const std::string kReport = kDefaultDriverReport;

const char kEnter[] = "On Enter\r\n";
const char kNoDriver[] = "No XMS Driver\r\n";
const char kWait[] = "3 Seconds Wait...\r\n";

const char kHelp[] =
    "BELMIRO.EXE [/PS2] [/AT] [/I]\r\n"
    "  A20 Line Test\r\n"
    "  /PS2 - PS/2 Control Info (Port 92h)\r\n"
    "  /AT - AT Control Info (Keyboard Controller)\r\n"
    "  /I - Info Only, no tests\r\n";

// BELMIRO's panel lines; a null state leaves its line out (no driver, or
// the switch not given).
std::string Panel(const char* xms, const char* real, const char* at = nullptr,
                  const char* ps2 = nullptr) {
  std::string text;
  if (xms != nullptr) text += std::string("  --> XMS A20 Line:  ") + xms + "\r\n";
  text += std::string("  --> Real A20 Line: ") + real + "\r\n";
  if (at != nullptr) text += std::string("  --> AT A20 Line:   ") + at + "\r\n";
  if (ps2 != nullptr) text += std::string("  --> PS/2 A20 Line: ") + ps2 + "\r\n";
  return text;
}

// A successful test: the label's line, the panel at once, the pause, the
// panel again.
std::string Passed(const char* label, const std::string& panel, const std::string& again) {
  return std::string(label) + "Success\r\n" + panel + kWait + again;
}
std::string Passed(const char* label, const std::string& panel) {
  return Passed(label, panel, panel);
}

const char kEnabling[] = "Local Enabling: ";
const char kDisabling[] = "Local Disabling: ";

const std::string kOnPanel = Panel(kOn, kOn);
const std::string kOffPanel = Panel(kOff, kOff);
const std::string kEntryOff = std::string(kReport) + kEnter + kOffPanel;
const std::string kEntryOn = std::string(kReport) + kEnter + kOnPanel;

void ExpectCleanEnd(const HostRun& run) {
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.err(), "");
  EXPECT_TRUE(run.result.interrupts_on_at_exit);
  EXPECT_TRUE(run.pc.board.resets.empty());
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------
// The worked example
// ---------------------------------------------------------------------------

// A driver at 0FE1:0010 reporting XMS 3.00, revision 3.95 and an HMA, A20
// off at the start, the line following each call.
const char kExampleMachine[] =
    "--xms=present --xms-entry=0FE1:0010 --xms-version=0300 --xms-revision=035F "
    "--hma=present --a20=off --port92=00 --xms-gate=kbc";

TEST(Belmiro, WorkedExample) {
  HostRun run;
  RunOnMachine(run, kExampleMachine, "BELMIRO", {});
  ExpectCleanEnd(run);
  std::vector<std::string> expected = DefaultDriverLines();
  expected.insert(expected.end(), {
      "On Enter",
      "  --> XMS A20 Line:  Disabled",
      "  --> Real A20 Line: Disabled",
      "Local Enabling: Success",
      "  --> XMS A20 Line:  Enabled",
      "  --> Real A20 Line: Enabled",
      "3 Seconds Wait...",
      "  --> XMS A20 Line:  Enabled",
      "  --> Real A20 Line: Enabled",
      "Local Disabling: Success",
      "  --> XMS A20 Line:  Disabled",
      "  --> Real A20 Line: Disabled",
      "3 Seconds Wait...",
      "  --> XMS A20 Line:  Disabled",
      "  --> Real A20 Line: Disabled",
  });
  ExpectLines(run.out(), expected);
  // One call of each test function; the queries: the entry panel, the
  // choice of order, and two panels in each test.
  EXPECT_EQ(run.pc.xms.calls[0x05], 1u);
  EXPECT_EQ(run.pc.xms.calls[0x06], 1u);
  EXPECT_EQ(run.pc.xms.calls[0x07], 6u);
  EXPECT_EQ(run.pc.xms.local_enables, 0u);
  // Nothing puts the line back: it is where the disable left it.
  EXPECT_FALSE(sim::A20Line(run.pc));
  // Two pauses of 55 ticks, each waited out by halting.
  EXPECT_EQ(run.pc.clock.halts, 2 * kPauseHalts);
  EXPECT_EQ(sim::TickCount(run.pc), 2 * kPauseHalts);
  // No /AT, no /PS2: neither the 8042 nor port 92h is read; the driver's
  // own switching writes the 8042 output port without the bus.
  EXPECT_TRUE(run.pc.trace.empty()) << run.Trace().size() << " port accesses";
}

// ./run.sh BELMIRO runs the worked example.
TEST(Belmiro, DefaultMachineIsTheWorkedExample) {
  HostRun example, plain;
  RunOnMachine(example, kExampleMachine, "BELMIRO", {});
  RunOnMachine(plain, "", "BELMIRO", {});
  EXPECT_EQ(plain.out(), example.out());
  EXPECT_EQ(Lines(plain.out()).size(), 19u);
}

// ---------------------------------------------------------------------------
// Whole runs, one row each
// ---------------------------------------------------------------------------

struct RunCase {
  const char* name;
  const char* machine;
  std::vector<std::string> words;
  std::string out;
  uint64_t enables;   // function 05h calls
  uint64_t disables;  // function 06h calls
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class BelmiroRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(BelmiroRun, WritesExactly) {
  const RunCase& c = GetParam();
  HostRun run;
  RunOnMachine(run, c.machine, "BELMIRO", c.words);
  ExpectCleanEnd(run);
  EXPECT_EQ(run.out(), c.out);
  EXPECT_EQ(run.pc.xms.calls[0x05], c.enables);
  EXPECT_EQ(run.pc.xms.calls[0x06], c.disables);
  // Every pause line is followed by a pause of its own, waited out by
  // halting; without one nothing halts.
  EXPECT_EQ(run.pc.clock.halts, kPauseHalts * Count(c.out, kWait));
}

std::string RunName(const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; }

const std::string kBothPass =
    kEntryOff + Passed(kEnabling, kOnPanel) + Passed(kDisabling, kOffPanel);

INSTANTIATE_TEST_SUITE_P(
    Help, BelmiroRun,
    ::testing::Values(RunCase{"Question", "", {"/?"}, kHelp, 0, 0},
                      RunCase{"LowerH", "", {"/h"}, kHelp, 0, 0},
                      RunCase{"UpperH", "", {"/H"}, kHelp, 0, 0},
                      RunCase{"HelpBeforeSwitches", "", {"/?", "/I", "/AT"}, kHelp, 0, 0},
                      RunCase{"HelpWithoutDriver", "--xms=absent", {"/h"}, kHelp, 0, 0},
                      // Only the first argument, and only the three forms.
                      RunCase{"QuestionSecond", "", {"/I", "/?"}, kEntryOff, 0, 0},
                      RunCase{"SlashHelp", "", {"/HELP", "/i"}, kEntryOff, 0, 0},
                      RunCase{"DashQuestion", "", {"-?", "/I"}, kEntryOff, 0, 0},
                      RunCase{"QuestionSecondRunsTests", "", {"x", "/?"}, kBothPass, 1, 1}),
    RunName);

INSTANTIATE_TEST_SUITE_P(
    InfoOnly, BelmiroRun,
    ::testing::Values(
        RunCase{"UpperI", "", {"/I"}, kEntryOff, 0, 0},
        RunCase{"LowerIWithAt", "", {"/i", "/at"},
                std::string(kReport) + kEnter + Panel(kOff, kOff, kOff), 0, 0},
        RunCase{"IAfterTheOthers", "--port92=02", {"/PS2", "/AT", "/I"},
                std::string(kReport) + kEnter + Panel(kOn, kOn, kOff, kOn), 0, 0},
        RunCase{"LineOn", "--a20=on", {"/I"}, kEntryOn, 0, 0},
        // Other spellings are not the switch: the tests run.
        RunCase{"Info", "", {"/Info"}, kBothPass, 1, 1},
        RunCase{"DashI", "", {"-i"}, kBothPass, 1, 1}),
    RunName);

INSTANTIATE_TEST_SUITE_P(
    NoDriver, BelmiroRun,
    ::testing::Values(
        RunCase{"Absent", "--xms=absent", {}, std::string(kNoDriver) + Panel(nullptr, kOff), 0,
                0},
        RunCase{"AbsentLineOn", "--xms=absent --a20=on", {},
                std::string(kNoDriver) + Panel(nullptr, kOn), 0, 0},
        RunCase{"AbsentBothSwitches", "--xms=absent --port92=02", {"/AT", "/PS2"},
                std::string(kNoDriver) + Panel(nullptr, kOn, kOff, kOn), 0, 0},
        RunCase{"AbsentInfoOnly", "--xms=absent", {"/I", "/at"},
                std::string(kNoDriver) + Panel(nullptr, kOff, kOff), 0, 0},
        RunCase{"CheckAnswers81", "--xms-check-al=81", {"/ps2"},
                std::string(kNoDriver) + Panel(nullptr, kOff, nullptr, kOff), 0, 0},
        // A driver whose entry is nil is reported, then treated as none.
        RunCase{"NilEntry", "--xms-entry=0000:0000", {},
                std::string("XMS Function Addr: 0000:0000\r\n") + kNoDriver +
                    Panel(nullptr, kOff),
                0, 0}),
    RunName);

INSTANTIATE_TEST_SUITE_P(
    Order, BelmiroRun,
    ::testing::Values(
        RunCase{"OffEnableFirst", "", {}, kBothPass, 1, 1},
        RunCase{"OnDisableFirst", "--a20=on", {},
                kEntryOn + Passed(kDisabling, kOffPanel) + Passed(kEnabling, kOnPanel), 1, 1},
        // Every source after every call; AT before PS/2 whatever the order.
        RunCase{"BothSwitches", "", {"/PS2", "/AT"},
                std::string(kReport) + kEnter + Panel(kOff, kOff, kOff, kOff) +
                    Passed(kEnabling, Panel(kOn, kOn, kOn, kOff)) +
                    Passed(kDisabling, Panel(kOff, kOff, kOff, kOff)),
                1, 1},
        // The driver switches port 92h: the 8042 line stays off.
        RunCase{"Port92Gate", "--xms-gate=port92", {"/at", "/ps2"},
                std::string(kReport) + kEnter + Panel(kOff, kOff, kOff, kOff) +
                    Passed(kEnabling, Panel(kOn, kOn, kOff, kOn)) +
                    Passed(kDisabling, Panel(kOff, kOff, kOff, kOff)),
                1, 1},
        // The order comes from a query of its own, not from the entry panel.
        RunCase{"OrderFromItsOwnQuery", "--xms-script=07:model,07:0001:00,07:model", {},
                kEntryOff + Passed(kDisabling, kOffPanel) + Passed(kEnabling, kOnPanel), 1, 1},
        // A line that does not follow: both calls report success.
        RunCase{"LineDoesNotFollow", "--xms-gate=none", {},
                kEntryOff + Passed(kEnabling, kOffPanel) + Passed(kDisabling, kOffPanel), 1,
                1}),
    RunName);

// A failed test writes its code on the label's line, shows no panel, makes
// no pause, and the other test still runs.
INSTANTIATE_TEST_SUITE_P(
    TestFails, BelmiroRun,
    ::testing::Values(
        RunCase{"EnableFails82", "--xms-script=05:0000:82", {},
                kEntryOff + "Local Enabling: Error: 82h\r\n" + Passed(kDisabling, kOffPanel), 1,
                1},
        // AX alone judges: 0002h fails, whatever BL says.
        RunCase{"EnableAx0002", "--xms-script=05:0002:00", {},
                kEntryOff + "Local Enabling: Error: 00h\r\n" + Passed(kDisabling, kOffPanel), 1,
                1},
        RunCase{"EnableAxFFFF", "--xms-script=05:FFFF:8E", {},
                kEntryOff + "Local Enabling: Error: 8Eh\r\n" + Passed(kDisabling, kOffPanel), 1,
                1},
        // ...and 0001h passes, whatever BL says.
        RunCase{"EnableAx0001BlSet", "--xms-script=05:0001:82", {},
                kEntryOff + Passed(kEnabling, kOffPanel) + Passed(kDisabling, kOffPanel), 1, 1},
        // The disable fails second: the enabled line stays.
        RunCase{"DisableFailsSecond", "--xms-script=06:0000:94", {},
                kEntryOff + Passed(kEnabling, kOnPanel) + "Local Disabling: Error: 94h\r\n", 1,
                1},
        // The driver's own answer: port 92h holds the line on.
        RunCase{"DisableStillEnabled", "--port92=02", {"/PS2"},
                std::string(kReport) + kEnter + Panel(kOn, kOn, nullptr, kOn) +
                    "Local Disabling: Error: 94h\r\n" +
                    Passed(kEnabling, Panel(kOn, kOn, nullptr, kOn)),
                1, 1},
        RunCase{"BothFail", "--xms-script=05:0000:82,06:0000:94", {},
                kEntryOff + "Local Enabling: Error: 82h\r\nLocal Disabling: Error: 94h\r\n", 1,
                1},
        RunCase{"BothFailDisableFirst", "--a20=on --xms-script=05:0000:A0,06:0000:0A", {"/AT"},
                std::string(kReport) + kEnter + Panel(kOn, kOn, kOn) +
                    "Local Disabling: Error: 0Ah\r\nLocal Enabling: Error: A0h\r\n",
                1, 1}),
    RunName);

// A query error ends the run where it happens, with exit code 0.
INSTANTIATE_TEST_SUITE_P(
    QueryFails, BelmiroRun,
    ::testing::Values(
        // In the entry panel: no panel line is written.
        RunCase{"EntryPanel", "--xms-script=07:0001:80", {},
                std::string(kReport) + kEnter + "isXMSA20Enabled Error: 80h\r\n", 0, 0},
        // In the choice of order: no test runs.
        RunCase{"ChoosingTheOrder", "--xms-script=07:model,07:0000:81", {},
                kEntryOff + "isXMSA20Enabled Error: 81h\r\n", 0, 0},
        // Inside a successful test, before "Success": the label's line goes on.
        RunCase{"InsideTheTest", "--xms-script=07:model,07:model,07:0000:80", {},
                kEntryOff + "Local Enabling: isXMSA20Enabled Error: 80h\r\n", 1, 0},
        // After the pause.
        RunCase{"AfterThePause", "--xms-script=07:model,07:model,07:model,07:0001:8E", {},
                kEntryOff + "Local Enabling: Success\r\n" + kOnPanel + kWait +
                    "isXMSA20Enabled Error: 8Eh\r\n",
                1, 0},
        // In the second test.
        RunCase{"SecondTest",
                "--a20=on --xms-script=07:model,07:model,07:model,07:model,07:0000:01", {},
                kEntryOn + Passed(kDisabling, kOffPanel) +
                    "Local Enabling: isXMSA20Enabled Error: 01h\r\n",
                1, 1}),
    RunName);

// ---------------------------------------------------------------------------
// The one pack
// ---------------------------------------------------------------------------

std::vector<sim::XmsCallRecord> EntryCalls(const HostRun& run, uint8_t function) {
  std::vector<sim::XmsCallRecord> calls;
  for (const sim::XmsCallRecord& record : run.pc.xms.records) {
    if (record.far_call && record.received.AH == function) calls.push_back(record);
  }
  return calls;
}

// What the driver received is what the previous call of the program's pack
// returned, with only AH written over and the flags seeded afresh.
void ExpectCarriedOver(const RegisterPack& returned, const RegisterPack& received,
                       uint8_t function) {
  EXPECT_EQ(received.AH, function);
  EXPECT_EQ(received.EAX & 0xFFFF00FFu, returned.EAX & 0xFFFF00FFu);
  EXPECT_EQ(received.EBX, returned.EBX);
  EXPECT_EQ(received.ECX, returned.ECX);
  EXPECT_EQ(received.EDX, returned.EDX);
  EXPECT_EQ(received.EBP, returned.EBP);
  EXPECT_EQ(received.ESI, returned.ESI);
  EXPECT_EQ(received.EDI, returned.EDI);
  EXPECT_EQ(received.DS, returned.DS);
  EXPECT_EQ(received.ES, returned.ES);
  // XmsCall: the caller's FLAGS, interrupts on, high half clear.
  EXPECT_EQ(received.EFLAGS & 0xFFFF0000u, 0u);
  EXPECT_NE(received.EFLAGS & kFlagInterrupt, 0u);
}

struct PackCase {
  const char* machine;
  uint8_t first, second;  // the two test functions in the order they run
  uint8_t first_bl;       // BL the first test's call hands back
};

TEST(Belmiro, TheTestsReuseTheReportsPack) {
  // Function 00h leaves AL = 0Ah, BX = 0206h, DX = 1234h in the pack: a
  // test that cleared the pack, or used one of its own, would hand the
  // driver zeros. The scripted first answer leaves its BL for the second.
  const PackCase cases[] = {
      {"--xms-version=030A --xms-revision=0206 --hma=1234 --xms-script=05:0001:5A", 0x05,
       0x06, 0x5A},
      {"--a20=on --xms-version=030A --xms-revision=0206 --hma=1234 --xms-script=06:0001:C3",
       0x06, 0x05, 0xC3},
      // A failed first test hands its fields on as well.
      {"--xms-version=030A --xms-revision=0206 --hma=1234 --xms-script=05:0000:82", 0x05,
       0x06, 0x82},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.machine);
    HostRun run;
    RunOnMachine(run, c.machine, "BELMIRO", {});
    ExpectCleanEnd(run);
    std::vector<sim::XmsCallRecord> version = EntryCalls(run, 0x00);
    std::vector<sim::XmsCallRecord> first = EntryCalls(run, c.first);
    std::vector<sim::XmsCallRecord> second = EntryCalls(run, c.second);
    ASSERT_EQ(version.size(), 1u);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_LT(version[0].at_ns, first[0].at_ns);
    EXPECT_LT(first[0].at_ns, second[0].at_ns);
    {
      SCOPED_TRACE("first test after function 00h");
      ExpectCarriedOver(version[0].returned, first[0].received, c.first);
      EXPECT_EQ(first[0].received.AL, 0x0A);
      EXPECT_EQ(first[0].received.BX, 0x0206);
      EXPECT_EQ(first[0].received.DX, 0x1234);
    }
    {
      SCOPED_TRACE("second test after the first");
      ExpectCarriedOver(first[0].returned, second[0].received, c.second);
      EXPECT_EQ(second[0].received.BL, c.first_bl);
    }
  }
}

// ---------------------------------------------------------------------------
// The pause
// ---------------------------------------------------------------------------

struct PauseCase {
  const char* name;
  uint32_t start;  // tick count when the pause begins
  uint32_t end;    // tick count when it returns
};

// Each pause begins just after virtual time 0, well inside a tick period,
// so 55 halts take the count 55 on; the last ends on a tick.
const PauseCase kPauses[] = {
    {"Start1000", 1000, 1055},
    {"StartZero", 0, 55},
    // The last pause that ends before midnight.
    {"DeadlineLastTickOfDay", 0x180078, 0x1800AF},
    // From here on the deadline is a count the BIOS never reaches: the
    // count restarts at 0, and the pause still ends 55 ticks on.
    {"DeadlineMidnight", 0x180079, 0},
    {"TenBeforeMidnight", 0x1800B0 - 10, 45},
    {"LastTickOfDay", 0x1800AF, 54},
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name << " from " << c.start; }

class Pause : public ::testing::TestWithParam<PauseCase> {};

// Runs the pause alone, from the case's count.
void RunPause(HostRun& run, uint32_t start, uint64_t* began_ns) {
  RunLibrary(run, "--start-tick=" + std::to_string(start), {}, [&] {
    *began_ns = run.pc.clock.now_ns;
    belmiro::WaitThreeSeconds();
  });
}

TEST_P(Pause, EndsFiftyFiveTicksOn) {
  const PauseCase& c = GetParam();
  // A pause that never ends would hang the whole suite: try it in a child
  // process with a time limit first.
  EXPECT_EXIT(
      {
        alarm(20);
        HostRun run;
        uint64_t began = 0;
        RunPause(run, c.start, &began);
        _exit(run.result.fault.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << "the pause from " << c.start << " did not end";
  if (HasFailure()) return;

  HostRun run;
  uint64_t began = 0;
  RunPause(run, c.start, &began);
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.out(), kWait);
  // It returns at the first comparison that sees the deadline: 55 halts,
  // one per tick, and not one more.
  EXPECT_EQ(sim::TickCount(run.pc), c.end);
  EXPECT_EQ(run.pc.clock.halts, kPauseHalts);
  EXPECT_EQ(run.pc.clock.interrupts_served, kPauseHalts);
  // Between 54 and 55 tick periods: it began inside one and ends on the
  // 55th tick.
  uint64_t took = run.pc.clock.now_ns - began;
  EXPECT_GT(took, 54 * kTick);
  EXPECT_LE(took, 55 * kTick + 1000);
  EXPECT_TRUE(run.pc.interrupts_enabled);
}

INSTANTIATE_TEST_SUITE_P(Starts, Pause, ::testing::ValuesIn(kPauses),
                         [](const ::testing::TestParamInfo<PauseCase>& row) {
                           return std::string(row.param.name);
                         });

// A count already at the deadline when it is first compared ends the pause
// without a halt: each read of the count here takes 55 ticks.
TEST(Belmiro, PauseAlreadyOverIsNotHalted) {
  for (uint32_t start : {1000u, 0x1800B0u - 10}) {
    SCOPED_TRACE(start);
    HostRun run;
    RunLibrary(run, "--start-tick=" + std::to_string(start), {}, [&] {
      run.pc.costs.tick_read_ns = 55 * kTick;
      belmiro::WaitThreeSeconds();
    });
    EXPECT_EQ(run.result.fault, "");
    EXPECT_EQ(run.out(), kWait);
    EXPECT_EQ(run.pc.clock.halts, 0u);
    EXPECT_EQ(sim::TickCount(run.pc), (start + 110) % sim::kTicksPerDay);
  }
}

// The whole program across midnight: both pauses end, the day turns once.
TEST(Belmiro, RunAcrossMidnight) {
  const uint32_t start = 0x1800B0 - 10;
  EXPECT_EXIT(
      {
        alarm(20);
        HostRun run;
        RunOnMachine(run, "--start-tick=" + std::to_string(start), "BELMIRO", {});
        _exit(run.result.fault.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  if (HasFailure()) return;
  HostRun run;
  RunOnMachine(run, "--start-tick=" + std::to_string(start), "BELMIRO", {});
  ExpectCleanEnd(run);
  EXPECT_EQ(run.out(), kBothPass);
  EXPECT_EQ(run.pc.clock.halts, 2 * kPauseHalts);
  EXPECT_EQ(sim::TickCount(run.pc), 110u - 10u);
  EXPECT_EQ(run.pc.memory[sim::kMidnightFlagAddress], 1);
}

// The pause halts with interrupts on, whatever the probes before it did
// with the flag, and the timer advances the count through it; every driver
// call runs with interrupts on.
TEST(Belmiro, InterruptsOnThroughThePauses) {
  HostRun run;
  RunOnMachine(run, "--port92=present", "BELMIRO", {"/AT", "/PS2"});
  ExpectCleanEnd(run);
  EXPECT_EQ(run.pc.clock.halts, 2 * kPauseHalts);
  EXPECT_GE(sim::TickCount(run.pc), 2 * kPauseHalts);
  size_t entry_calls = 0;
  for (const sim::XmsCallRecord& record : run.pc.xms.records) {
    if (!record.far_call) continue;
    ++entry_calls;
    EXPECT_TRUE(record.interrupts_enabled) << "function " << int(record.received.AH);
  }
  EXPECT_EQ(entry_calls, 1u + 6u + 2u);  // 00h, six queries, 05h and 06h
}

// The second test starts after the first one's pause: the driver sees the
// two calls about three seconds apart.
TEST(Belmiro, TestsAreAPauseApart) {
  HostRun run;
  RunOnMachine(run, "", "BELMIRO", {});
  ExpectCleanEnd(run);
  std::vector<sim::XmsCallRecord> enable = EntryCalls(run, 0x05);
  std::vector<sim::XmsCallRecord> disable = EntryCalls(run, 0x06);
  ASSERT_EQ(enable.size(), 1u);
  ASSERT_EQ(disable.size(), 1u);
  uint64_t apart = disable[0].at_ns - enable[0].at_ns;
  EXPECT_GT(apart, 54 * kTick);
  EXPECT_LT(apart, 56 * kTick);
}

// Each test's label is on the console before its driver call, so that a
// call that hangs or fails shows after what was being tried: DOS takes the
// label's write while the line is still as it was before the call that
// moves it, in either order of the tests.
TEST(Belmiro, LabelIsWrittenBeforeItsDriverCall) {
  struct Case {
    const char* machine;
    const char* label;
    bool line_before_call;
  } const cases[] = {
      {"", kEnabling, false},
      {"", kDisabling, true},
      {"--a20=on", kDisabling, true},
      {"--a20=on", kEnabling, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " " + c.label);
    HostRun run;
    RunOnMachine(run, c.machine, "BELMIRO", {});
    ExpectCleanEnd(run);
    const sim::ConsoleWrite* label = nullptr;
    for (const sim::ConsoleWrite& write : run.pc.console.writes) {
      if (write.bytes == c.label) label = &write;
    }
    ASSERT_NE(label, nullptr) << "the label is one write of its own";
    EXPECT_EQ(label->a20, c.line_before_call);
  }
}

}  // namespace
