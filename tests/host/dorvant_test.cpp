// DORVANT over the simulated PC: whole runs by their exact output bytes,
// exit code and what the driver and the ports saw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "driver_report.h"

namespace {

// The worked example's machine: a driver at 0FE1:0010 reporting XMS 3.00,
// revision 3.95 and an HMA, A20 off everywhere at the start.
const char kExampleMachine[] =
    "--xms=present --xms-entry=0FE1:0010 --xms-version=0300 --xms-revision=035F "
    "--hma=present --a20=off --port92=00";

const std::string kReport = std::string(kDefaultDriverReport) + "\r\n";

const char kHelp[] =
    "DORVANT.EXE [E[nable]|D[isable]] [/PS2] [/AT]\r\n"
    "  A20 Line XMS Local Enable/Disable/Status\r\n"
    "  /PS2 - PS/2 Control Info (Port 92h)\r\n"
    "  /AT - AT Control Info (Keyboard Controller)\r\n";

std::string Panel(bool xms, bool real, const char* at = nullptr, const char* ps2 = nullptr) {
  auto word = [](bool on) { return std::string(on ? "Enabled" : "Disabled"); };
  std::string text = "A20 Status:\r\n";
  text += "  --> XMS:  " + word(xms) + "\r\n";
  text += "  --> Real: " + word(real) + "\r\n";
  if (at != nullptr) text += std::string("  --> AT:   ") + at + "\r\n";
  if (ps2 != nullptr) text += std::string("  --> PS/2: ") + ps2 + "\r\n";
  return text;
}

const char kEnable[] = "\r\nEnable A20\r\n\r\n";
const char kDisable[] = "\r\nDisable A20\r\n\r\n";

void ExpectCleanEnd(const HostRun& run) {
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.err(), "");
  EXPECT_TRUE(run.result.interrupts_on_at_exit);
  EXPECT_TRUE(run.pc.board.resets.empty());
}

TEST(Dorvant, WorkedExample) {
  HostRun run;
  RunOnMachine(run, kExampleMachine, "DORVANT", {"E", "/AT"});
  ExpectCleanEnd(run);
  std::vector<std::string> expected = DefaultDriverLines();
  expected.insert(expected.end(), {
      "",
      "A20 Status:",
      "  --> XMS:  Disabled",
      "  --> Real: Disabled",
      "  --> AT:   Disabled",
      "",
      "Enable A20",
      "",
      "A20 Status:",
      "  --> XMS:  Enabled",
      "  --> Real: Enabled",
      "  --> AT:   Enabled",
      "A20 Status:",
      "  --> XMS:  Enabled",
      "  --> Real: Enabled",
      "  --> AT:   Enabled",
  });
  ExpectLines(run.out(), expected);
  // One local enable; three panels, three queries; the 8042 carries the line.
  EXPECT_EQ(run.pc.xms.calls[0x05], 1u);
  EXPECT_EQ(run.pc.xms.calls[0x07], 3u);
  EXPECT_EQ(run.pc.xms.local_enables, 1u);
  EXPECT_TRUE(sim::A20Line(run.pc));
  EXPECT_EQ(run.pc.kbc.output_port & 0x02, 0x02);
  // No /PS2: port 92h is never touched.
  for (const std::string& access : run.Trace()) EXPECT_EQ(access.find("92h"), std::string::npos);
}

// The default machine of ./run.sh is the worked example's.
TEST(Dorvant, DefaultMachineIsTheWorkedExample) {
  HostRun example, plain;
  RunOnMachine(example, kExampleMachine, "DORVANT", {"E", "/AT"});
  RunOnMachine(plain, "", "DORVANT", {"E", "/AT"});
  EXPECT_EQ(plain.out(), example.out());
}

struct RunCase {
  const char* name;
  const char* machine;
  std::vector<std::string> words;
  std::string out;
  uint64_t enables;   // function 05h calls
  uint64_t disables;  // function 06h calls
};

class DorvantRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(DorvantRun, WritesExactly) {
  const RunCase& c = GetParam();
  HostRun run;
  RunOnMachine(run, c.machine, "DORVANT", c.words);
  ExpectCleanEnd(run);
  EXPECT_EQ(run.out(), c.out);
  EXPECT_EQ(run.pc.xms.calls[0x05], c.enables);
  EXPECT_EQ(run.pc.xms.calls[0x06], c.disables);
}

const std::string kStatusOff = std::string(kReport) + Panel(false, false);
const std::string kEnabledTwice = Panel(true, true) + Panel(true, true);
const std::string kDisabledTwice = Panel(false, false) + Panel(false, false);

INSTANTIATE_TEST_SUITE_P(
    Words, DorvantRun,
    ::testing::Values(
        RunCase{"NoArgument", "", {}, kStatusOff, 0, 0},
        RunCase{"E", "", {"E"}, kStatusOff + kEnable + kEnabledTwice, 1, 0},
        RunCase{"e", "", {"e"}, kStatusOff + kEnable + kEnabledTwice, 1, 0},
        RunCase{"Enable", "", {"Enable"}, kStatusOff + kEnable + kEnabledTwice, 1, 0},
        RunCase{"enable", "", {"enable"}, kStatusOff + kEnable + kEnabledTwice, 1, 0},
        RunCase{"ENABLE", "", {"ENABLE"}, kStatusOff + kEnable + kEnabledTwice, 1, 0},
        RunCase{"Everything", "", {"Everything"}, kStatusOff + kEnable + kEnabledTwice, 1, 0},
        RunCase{"D", "--a20=on", {"D"},
                kReport + Panel(true, true) + kDisable + kDisabledTwice, 0, 1},
        RunCase{"disable", "--a20=on", {"disable"},
                kReport + Panel(true, true) + kDisable + kDisabledTwice, 0, 1},
        RunCase{"DWithLineOff", "", {"d"}, kStatusOff + kDisable + kDisabledTwice, 0, 1},
        // Only the first character of the first argument decides.
        RunCase{"OtherLetter", "", {"x"}, kStatusOff, 0, 0},
        RunCase{"SecondArgumentE", "", {"x", "E"}, kStatusOff, 0, 0},
        RunCase{"SlashAtFirst", "", {"/AT"},
                kReport + Panel(false, false, "Disabled"), 0, 0},
        RunCase{"AtThenE", "", {"/AT", "E"}, kReport + Panel(false, false, "Disabled"), 0, 0},
        RunCase{"AtThenHelp", "", {"/AT", "/?"}, kReport + Panel(false, false, "Disabled"), 0,
                0},
        RunCase{"SlashHelpWord", "", {"/HELP"}, kStatusOff, 0, 0},
        RunCase{"SlashI", "", {"/I"}, kStatusOff, 0, 0},
        RunCase{"MixedCaseSwitches", "", {"/At", "/Ps2"}, kStatusOff, 0, 0},
        RunCase{"LowerCaseSwitches", "--port92=02", {"/ps2", "/at"},
                kReport + Panel(true, true, "Disabled", "Enabled"), 0, 0},
        // The AT line comes before the PS/2 line, whatever the order given.
        RunCase{"DWithBoth", "--a20=on", {"D", "/PS2", "/AT"},
                kReport + Panel(true, true, "Enabled", "Disabled") + kDisable +
                    Panel(false, false, "Disabled", "Disabled") +
                    Panel(false, false, "Disabled", "Disabled"),
                0, 1},
        // Through port 92h the 8042 line stays as it was.
        RunCase{"EPort92Gate", "--xms-gate=port92", {"E", "/AT", "/PS2"},
                kReport + Panel(false, false, "Disabled", "Disabled") + kEnable +
                    Panel(true, true, "Disabled", "Enabled") +
                    Panel(true, true, "Disabled", "Enabled"),
                1, 0},
        // A driver whose switching does not reach the line.
        RunCase{"ELineDoesNotFollow", "--xms-gate=none", {"E"},
                kStatusOff + kEnable + kDisabledTwice, 1, 0}),
    [](const ::testing::TestParamInfo<RunCase>& row) { return row.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Help, DorvantRun,
    ::testing::Values(RunCase{"Question", "", {"/?"}, kHelp, 0, 0},
                      RunCase{"LowerH", "", {"/h"}, kHelp, 0, 0},
                      RunCase{"UpperH", "", {"/H"}, kHelp, 0, 0},
                      RunCase{"HelpThenE", "", {"/?", "E"}, kHelp, 0, 0},
                      RunCase{"HelpWithoutDriver", "--xms=absent", {"/?"}, kHelp, 0, 0},
                      RunCase{"NotHelpDashQuestion", "", {"-?"}, kStatusOff, 0, 0},
                      RunCase{"NotHelpSlashHelp", "", {"/help"}, kStatusOff, 0, 0},
                      RunCase{"NotHelpQuestionSecond", "", {"x", "/?"}, kStatusOff, 0, 0}),
    [](const ::testing::TestParamInfo<RunCase>& row) { return row.param.name; });

// Failures end the run right after their line, with exit code 0.
INSTANTIATE_TEST_SUITE_P(
    Failures, DorvantRun,
    ::testing::Values(
        RunCase{"EnableFails", "--xms-script=05:0000:82", {"E", "/AT"},
                kReport + Panel(false, false, "Disabled") + kEnable +
                    "XMSA20Enable Error: 82h\r\n",
                1, 0},
        RunCase{"EnableAx2", "--xms-script=05:0002:00", {"E"},
                kStatusOff + kEnable + "XMSA20Enable Error: 00h\r\n", 1, 0},
        RunCase{"DisableFails", "--a20=on --xms-script=06:0000:94", {"D"},
                kReport + Panel(true, true) + kDisable + "XMSA20Disable Error: 94h\r\n", 0, 1},
        // The model's own answer: the line is held by port 92h.
        RunCase{"DisableStillEnabled", "--port92=02", {"D", "/PS2"},
                kReport + Panel(true, true, nullptr, "Enabled") + kDisable +
                    "XMSA20Disable Error: 94h\r\n",
                0, 1},
        RunCase{"EnableThroughAbsentPort92", "--xms-gate=port92 --port92=absent", {"E"},
                kReport + Panel(false, false) + kEnable + "XMSA20Enable Error: 82h\r\n", 1, 0},
        // The first query fails: not even the heading is written.
        RunCase{"QueryFailsFirst", "--xms-script=07:0001:80", {"E"},
                std::string(kReport) + "isXMSA20Enabled Error: 80h\r\n", 0, 0},
        // The query fails in the first panel after the enable.
        RunCase{"QueryFailsAfterEnable", "--xms-script=07:model,07:0000:8E", {"E"},
                kStatusOff + kEnable + "isXMSA20Enabled Error: 8Eh\r\n", 1, 0},
        // ...or in the second of the two.
        RunCase{"QueryFailsLast", "--xms-script=07:model,07:model,07:0001:01", {"e"},
                kStatusOff + kEnable + Panel(true, true) + "isXMSA20Enabled Error: 01h\r\n", 1,
                0}),
    [](const ::testing::TestParamInfo<RunCase>& row) { return row.param.name; });

const char kNoDriver[] = "No XMS Driver\r\n";

INSTANTIATE_TEST_SUITE_P(
    NoDriver, DorvantRun,
    ::testing::Values(
        RunCase{"Absent", "--xms=absent", {}, std::string(kNoDriver) + "  --> Real: Disabled\r\n",
                0, 0},
        RunCase{"AbsentE", "--xms=absent --a20=on", {"E"},
                std::string(kNoDriver) + "  --> Real: Enabled\r\n", 0, 0},
        RunCase{"AbsentDBoth", "--xms=absent --port92=02", {"D", "/AT", "/PS2"},
                std::string(kNoDriver) +
                    "  --> Real: Enabled\r\n  --> AT:   Disabled\r\n  --> PS/2: Enabled\r\n",
                0, 0},
        RunCase{"CheckAnswers81", "--xms-check-al=81", {"E"},
                std::string(kNoDriver) + "  --> Real: Disabled\r\n", 0, 0},
        // A driver that gives a nil entry is reported, then not called.
        RunCase{"NilEntry", "--xms-entry=0000:0000", {"E", "/AT"},
                std::string("XMS Function Addr: 0000:0000\r\n") + kNoDriver +
                    "  --> Real: Disabled\r\n  --> AT:   Disabled\r\n",
                0, 0}),
    [](const ::testing::TestParamInfo<RunCase>& row) { return row.param.name; });

TEST(Dorvant, WithoutADriverNothingIsCalled) {
  for (const char* machine : {"--xms=absent", "--xms-check-al=00", "--xms-entry=0000:0000"}) {
    SCOPED_TRACE(machine);
    HostRun run;
    RunOnMachine(run, machine, "DORVANT", {"E"});
    ExpectCleanEnd(run);
    for (const sim::XmsCallRecord& record : run.pc.xms.records) EXPECT_FALSE(record.far_call);
    EXPECT_FALSE(sim::A20Line(run.pc));
  }
}

// The installation check runs with interrupts off (its pack is zero), and
// every driver call with the program's own interrupts on.
TEST(Dorvant, InterruptFlagAroundTheCalls) {
  HostRun run;
  RunOnMachine(run, "", "DORVANT", {"E"});
  ExpectCleanEnd(run);
  ASSERT_GE(run.pc.xms.records.size(), 3u);
  EXPECT_FALSE(run.pc.xms.records[0].interrupts_enabled);
  for (const sim::XmsCallRecord& record : run.pc.xms.records) {
    if (record.far_call) {
      EXPECT_TRUE(record.interrupts_enabled);
    }
  }
}

}  // namespace
