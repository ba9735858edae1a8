// VARNOSK over the simulated PC: whole runs by their lines on each stream
// and their order, the options, the checks and their warnings, the driver
// failures, output errors and what the line is left at.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "watchdog.h"
#include "driver_report.h"

namespace {

// A driver call costs 1 ms, so that a measurement is a few thousand calls
// and the counts are known (see Example below).
const char kMachine[] = "--xms-cost=1000000";

// The example run's driver: entry 0F6A:03C0, XMS 3.00, revision 3.95h, an
// HMA, the line off on entry.
const char kExampleMachine[] =
    "--xms-entry=0F6A:03C0 --xms-version=0300 --xms-revision=0395 --hma=present --a20=off "
    "--xms-cost=1000000";

const char kNotice[] = "3 Seconds Wait...";
const char kHelp[] =
    "VARNOSK.EXE [/R] [/I]\r\n"
    "  XMS A20 Line Functions Speed Test\r\n"
    "  /R - Change Line Test Reverse Order (Disable then Enable)\r\n"
    "  /I - Ignore Errors in Enable/Disable Functions\r\n";

// Each complete line with the handle it went to, in the order the lines
// were completed.
std::vector<std::pair<int, std::string>> StreamLines(const sim::Console& console) {
  std::vector<std::pair<int, std::string>> lines;
  std::string pending[3];
  for (const sim::ConsoleWrite& write : console.writes) {
    std::string& line = pending[write.handle];
    for (char c : write.bytes) {
      line += c;
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
        lines.push_back({write.handle, line.substr(0, line.size() - 2)});
        line.clear();
      }
    }
  }
  for (int handle : {1, 2}) {
    if (!pending[handle].empty()) lines.push_back({handle, pending[handle] + "<no line end>"});
  }
  return lines;
}

// The result lines as "N in S seconds": the form is checked here, the
// counts are multiples of 10 and at least 10.
const std::regex kResultForm("^([1-9][0-9]*0) in ([0-9]+\\.[0-9]{3}) seconds$");

std::vector<std::string> WithCountsHidden(const std::vector<std::string>& lines) {
  std::vector<std::string> hidden;
  for (const std::string& line : lines) {
    std::smatch match;
    if (std::regex_match(line, match, kResultForm)) {
      hidden.push_back("N in " + match[2].str() + " seconds");
    } else {
      hidden.push_back(line);
    }
  }
  return hidden;
}

void ExpectCleanEnd(const HostRun& run) {
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_TRUE(run.result.interrupts_on_at_exit);
  EXPECT_TRUE(run.pc.board.resets.empty());
}

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The report and the first measurement, as every run with a driver opens.
const std::vector<std::string> kReport = Join(DefaultDriverLines(), {
    "",
    "Query A20 Line Status Measurement",
    "N in 3.021 seconds",
    "",
});

const char kDirect[] = "Direct Order Execution (Enable then Disable)";
const char kReverse[] = "Reverse Order Execution (Disable then Enable)";
const char kChange[] = "Change A20 Line Measurement";
const char kResult[] = "N in 3.021 seconds";

// ---------------------------------------------------------------------------
// The example run
// ---------------------------------------------------------------------------

TEST(Varnosk, Example) {
  HostRun run;
  RunOnMachine(run, kExampleMachine, "VARNOSK", {});
  ExpectCleanEnd(run);
  // The counts follow from the 1 ms driver. Query: the clock starts at
  // 3.2 ms (three driver calls and the report), tick 55 is at 3020.9 ms,
  // batches take 10.0001 ms: 302 batches. Change: it starts at 3029.5 ms
  // (tick 55, after six calls of the checks), tick 110 is at 6041.8 ms,
  // batches of 20.0001 ms: 151 batches.
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "XMS Function Addr: 0F6A:03C0"},
      {1, "XMS Version: 03.00h (3.0)"},
      {1, "Driver Version: 3.149 (03.95h)"},
      {1, "HMA: Present"},
      {1, ""},
      {1, "Query A20 Line Status Measurement"},
      {2, kNotice},
      {1, "3020 in 3.021 seconds"},
      {1, ""},
      {1, kDirect},
      {1, kChange},
      {2, kNotice},
      {1, "1510 in 3.021 seconds"},
  };
  EXPECT_EQ(StreamLines(run.pc.console), expected);
  EXPECT_EQ(run.err(), std::string(kNotice) + "\r\n" + kNotice + "\r\n");
  EXPECT_EQ(run.out().find("Wait"), std::string::npos);
  EXPECT_EQ(run.pc.xms.calls[0x07], 3020u + 3);  // the loop, on entry, after each switch
  EXPECT_EQ(run.pc.xms.calls[0x05], 1510u + 1);
  EXPECT_EQ(run.pc.xms.calls[0x06], 1510u + 1);
  // Direct order: last locally disabled.
  EXPECT_FALSE(sim::A20Line(run.pc));
}

// ---------------------------------------------------------------------------
// Options and help
// ---------------------------------------------------------------------------

const std::vector<std::string> kDirectClean = {kDirect, kChange, kResult};
const std::vector<std::string> kReverseClean = {
    kReverse, "Warning: XMS A20 Line Disabled on enter",
    "Warning: Real A20 Line Disabled on enter", kChange, kResult};

struct OptionCase {
  const char* name;
  std::vector<std::string> words;
  const char* machine;
  bool help;
  std::vector<std::string> lines;  // after the report and the query result
};

class VarnoskOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(VarnoskOptions, Run) {
  const OptionCase& c = GetParam();
  HostRun run;
  RunOnMachine(run, c.machine, "VARNOSK", c.words);
  ExpectCleanEnd(run);
  if (c.help) {
    EXPECT_EQ(run.out(), kHelp);
    EXPECT_EQ(run.err(), "");
    EXPECT_TRUE(run.pc.xms.records.empty()) << "the help text calls nothing";
    return;
  }
  EXPECT_EQ(WithCountsHidden(Lines(run.out())), Join(kReport, c.lines));
}

// The enable refused with 82h tells whether /I is in force; the order line
// tells whether /R is.
const char kRefusesEnable[] = "--xms-cost=1000000 --xms-script=05:0000:82";
const std::vector<std::string> kDirectEnableReported = {kDirect, "XMSA20Enable Error: 82h"};
const std::vector<std::string> kDirectEnableIgnored = {
    kDirect, "Warning: XMS A20 Line Disabled after enabling",
    "Warning: Real A20 Line Disabled after enabling", kChange, kResult};
const std::vector<std::string> kReverseEnableReported = {
    kReverse, "Warning: XMS A20 Line Disabled on enter", "Warning: Real A20 Line Disabled on enter",
    "XMSA20Enable Error: 82h"};
const std::vector<std::string> kReverseEnableIgnored = {
    kReverse,
    "Warning: XMS A20 Line Disabled on enter",
    "Warning: Real A20 Line Disabled on enter",
    "Warning: XMS A20 Line Disabled after enabling",
    "Warning: Real A20 Line Disabled after enabling",
    kChange,
    kResult};

INSTANTIATE_TEST_SUITE_P(
    Options, VarnoskOptions,
    ::testing::Values(
        OptionCase{"None", {}, kMachine, false, kDirectClean},
        OptionCase{"UpperR", {"/R"}, kMachine, false, kReverseClean},
        OptionCase{"LowerR", {"/r"}, kMachine, false, kReverseClean},
        OptionCase{"RTwice", {"/R", "/r"}, kMachine, false, kReverseClean},
        // Failures reported unless /I or /i, in any position.
        OptionCase{"RefusedReported", {}, kRefusesEnable, false, kDirectEnableReported},
        OptionCase{"UpperIAlone", {"/I"}, kRefusesEnable, false, kDirectEnableIgnored},
        OptionCase{"LowerIAlone", {"/i"}, kRefusesEnable, false, kDirectEnableIgnored},
        OptionCase{"ReverseReported", {"/R"}, kRefusesEnable, false, kReverseEnableReported},
        OptionCase{"LowerRLowerI", {"/r", "/i"}, kRefusesEnable, false, kReverseEnableIgnored},
        OptionCase{"LowerILowerR", {"/i", "/r"}, kRefusesEnable, false, kReverseEnableIgnored},
        OptionCase{"UpperIUpperR", {"/I", "/R"}, kRefusesEnable, false, kReverseEnableIgnored},
        OptionCase{"AfterOtherWords", {"x", "/I", "y", "/R"}, kRefusesEnable, false,
                   kReverseEnableIgnored},
        // Whole words only, letter case as listed.
        OptionCase{"RI", {"/RI"}, kRefusesEnable, false, kDirectEnableReported},
        OptionCase{"DashR", {"-R"}, kRefusesEnable, false, kDirectEnableReported},
        OptionCase{"Reverse", {"/Reverse"}, kRefusesEnable, false, kDirectEnableReported},
        OptionCase{"DashI", {"-I"}, kRefusesEnable, false, kDirectEnableReported},
        OptionCase{"SlashIgnore", {"/Ignore"}, kRefusesEnable, false, kDirectEnableReported},
        OptionCase{"RSpaceI", {"R", "I"}, kRefusesEnable, false, kDirectEnableReported},
        // Help from the first argument only.
        OptionCase{"Question", {"/?"}, kMachine, true, {}},
        OptionCase{"LowerH", {"/h"}, kMachine, true, {}},
        OptionCase{"UpperH", {"/H"}, kMachine, true, {}},
        OptionCase{"HelpThenR", {"/?", "/R"}, kMachine, true, {}},
        OptionCase{"HelpWithoutDriver", {"/?"}, "--xms=absent", true, {}},
        OptionCase{"RThenHelp", {"/R", "/?"}, kMachine, false, kReverseClean},
        OptionCase{"IThenH", {"/I", "/h"}, kRefusesEnable, false, kDirectEnableIgnored},
        OptionCase{"HelpWord", {"/help"}, kMachine, false, kDirectClean},
        OptionCase{"DashQuestion", {"-?"}, kMachine, false, kDirectClean}),
    [](const ::testing::TestParamInfo<OptionCase>& row) { return row.param.name; });

// ---------------------------------------------------------------------------
// The checks: what the driver and the memory show on entry and after each
// switching call
// ---------------------------------------------------------------------------

struct CheckCase {
  const char* name;
  const char* machine;
  std::vector<std::string> words;
  std::vector<std::string> lines;  // after the report and the query result
  bool line_at_end;                // A20 after the run
};

class VarnoskChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(VarnoskChecks, Warnings) {
  const CheckCase& c = GetParam();
  HostRun run;
  RunOnMachine(run, std::string(kMachine) + " " + c.machine, "VARNOSK", c.words);
  ExpectCleanEnd(run);
  EXPECT_EQ(WithCountsHidden(Lines(run.out())), Join(kReport, c.lines));
  EXPECT_EQ(sim::A20Line(run.pc), c.line_at_end);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, VarnoskChecks,
    ::testing::Values(
        CheckCase{"DirectLineOff", "--a20=off", {}, kDirectClean, false},
        CheckCase{"ReverseLineOn", "--a20=on", {"/R"}, {kReverse, kChange, kResult}, true},
        // Direct order with the line on at entry: both sources say so.
        CheckCase{"DirectLineOn",
                  "--a20=on",
                  {},
                  {kDirect, "Warning: XMS A20 Line Enabled on enter",
                   "Warning: Real A20 Line Enabled on enter", kChange, kResult},
                  false},
        // The switching does not reach the line.
        CheckCase{"DirectLineDoesNotFollow",
                  "--xms-gate=none",
                  {},
                  {kDirect, "Warning: XMS A20 Line Disabled after enabling",
                   "Warning: Real A20 Line Disabled after enabling", kChange, kResult},
                  false},
        CheckCase{"ReverseLineDoesNotFollow",
                  "--xms-gate=none",
                  {"/R"},
                  {kReverse, "Warning: XMS A20 Line Disabled on enter",
                   "Warning: Real A20 Line Disabled on enter",
                   "Warning: XMS A20 Line Disabled after enabling",
                   "Warning: Real A20 Line Disabled after enabling", kChange, kResult},
                  false},
        CheckCase{"DirectLineStuckOn",
                  "--xms-gate=none --a20=on",
                  {},
                  {kDirect, "Warning: XMS A20 Line Enabled on enter",
                   "Warning: Real A20 Line Enabled on enter",
                   "Warning: XMS A20 Line Enabled after disabling",
                   "Warning: Real A20 Line Enabled after disabling", kChange, kResult},
                  true},
        // Port 92h holds the line on: the driver's disable answers 94h...
        CheckCase{"HeldOnDisableReported",
                  "--port92=02",
                  {},
                  {kDirect, "Warning: XMS A20 Line Enabled on enter",
                   "Warning: Real A20 Line Enabled on enter", "XMSA20Disable Error: 94h"},
                  true},
        // ...and with /I the checks show where the line stayed.
        CheckCase{"HeldOnDisableIgnored",
                  "--port92=02",
                  {"/I"},
                  {kDirect, "Warning: XMS A20 Line Enabled on enter",
                   "Warning: Real A20 Line Enabled on enter",
                   "Warning: XMS A20 Line Enabled after disabling",
                   "Warning: Real A20 Line Enabled after disabling", kChange, kResult},
                  true},
        // The driver's answer and the memory are asked separately: a query
        // that always says enabled while the memory wraps.
        CheckCase{"QueryAlwaysEnabledDirect",
                  "--xms-script=07:0001:00",
                  {},
                  {kDirect, "Warning: XMS A20 Line Enabled on enter",
                   "Warning: XMS A20 Line Enabled after disabling", kChange, kResult},
                  false},
        CheckCase{"QueryAlwaysDisabledReverse",
                  "--xms-script=07:0000:00 --a20=on",
                  {"/R"},
                  {kReverse, "Warning: XMS A20 Line Disabled on enter",
                   "Warning: XMS A20 Line Disabled after enabling", kChange, kResult},
                  true}),
    [](const ::testing::TestParamInfo<CheckCase>& row) { return row.param.name; });

// Beside the measured calls, the run makes one query on entry and one after
// each of its own two switching calls, each asked afresh.
TEST(Varnosk, CallsBesideTheMeasuredOnes) {
  HostRun run;
  RunOnMachine(run, kMachine, "VARNOSK", {"/R"});
  ExpectCleanEnd(run);
  std::vector<std::string> lines = Lines(run.out());
  std::smatch match;
  ASSERT_GE(lines.size(), 7u);
  ASSERT_TRUE(std::regex_match(lines[6], match, kResultForm)) << lines[6];
  uint64_t queries = std::stoull(match[1]);
  ASSERT_TRUE(std::regex_match(lines.back(), match, kResultForm)) << lines.back();
  uint64_t pairs = std::stoull(match[1]);
  EXPECT_EQ(run.pc.xms.calls[0x07], queries + 3);
  EXPECT_EQ(run.pc.xms.calls[0x05], pairs + 1);
  EXPECT_EQ(run.pc.xms.calls[0x06], pairs + 1);
}

// ---------------------------------------------------------------------------
// No driver, failures, output errors
// ---------------------------------------------------------------------------

TEST(Varnosk, NoDriver) {
  struct NoDriverCase {
    const char* machine;
    std::vector<std::string> words;
    const char* out;
  };
  const NoDriverCase cases[] = {
      {"--xms=absent", {}, "No XMS Driver\r\n"},
      {"--xms=absent", {"/R"}, "No XMS Driver\r\n"},
      {"--xms=absent", {"/I"}, "No XMS Driver\r\n"},
      {"--xms=absent", {"/r", "/i"}, "No XMS Driver\r\n"},
      {"--xms=absent --a20=on", {"/R", "/?"}, "No XMS Driver\r\n"},
      {"--xms-check-al=00", {}, "No XMS Driver\r\n"},
      {"--xms-check-al=81", {"/I"}, "No XMS Driver\r\n"},
      // A driver that hands back a nil entry is not called.
      {"--xms-entry=0000:0000", {}, "XMS Function Addr: 0000:0000\r\nNo XMS Driver\r\n"},
  };
  for (const NoDriverCase& c : cases) {
    SCOPED_TRACE(c.machine);
    HostRun run;
    RunOnMachine(run, c.machine, "VARNOSK", c.words);
    ExpectCleanEnd(run);
    EXPECT_EQ(run.out(), c.out);
    EXPECT_EQ(run.err(), "");
    for (const sim::XmsCallRecord& record : run.pc.xms.records) EXPECT_FALSE(record.far_call);
  }
}

// The query fails inside the query measurement: the line is written, the
// program ends there with exit code 0 and without a result line.
TEST(Varnosk, QueryFailsMidMeasurement) {
  std::string machine = std::string(kMachine) + " --xms-script=";
  for (int i = 0; i < 137; ++i) machine += "07:model,";
  machine += "07:0001:80";
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{}, std::vector<std::string>{"/I"}}) {
    HostRun run;
    RunOnMachine(run, machine, "VARNOSK", words);
    ExpectCleanEnd(run);
    std::vector<std::pair<int, std::string>> expected;
    for (const std::string& line : DefaultDriverLines()) expected.push_back({1, line});
    expected.insert(expected.end(), {
        {1, ""},
        {1, "Query A20 Line Status Measurement"},
        {2, kNotice},
        {1, "isXMSA20Enabled Error: 80h"},
    });
    EXPECT_EQ(StreamLines(run.pc.console), expected);
    EXPECT_EQ(run.pc.xms.calls[0x07], 138u);
    EXPECT_EQ(run.pc.xms.calls[0x05], 0u);
  }
}

// The change measurement with a driver that refuses both switching calls:
// with /I every pair is counted through the 55 ticks.
TEST(Varnosk, IgnoredRefusalsStillCountEveryPair) {
  HostRun run;
  RunOnMachine(run, std::string(kMachine) + " --xms-script=05:0000:82,06:0000:94", "VARNOSK",
               {"/I"});
  ExpectCleanEnd(run);
  std::vector<std::string> lines = Lines(run.out());
  EXPECT_EQ(WithCountsHidden(lines),
            Join(kReport, {kDirect, "Warning: XMS A20 Line Disabled after enabling",
                           "Warning: Real A20 Line Disabled after enabling", kChange, kResult}));
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines.back(), match, kResultForm));
  EXPECT_EQ(run.pc.xms.calls[0x05], std::stoull(match[1]) + 1);
  EXPECT_EQ(run.pc.xms.calls[0x06], std::stoull(match[1]) + 1);
}

// A driver so slow that one batch outlasts the 55 ticks: 10 calls each
// time, and the whole time they took.
TEST(Varnosk, DriverSlowerThanTheMeasurement) {
  HostRun run;
  // 6 ticks a call: the query batch takes 60 ticks, the pair batch 120.
  RunOnMachine(run, "--xms-cost=" + std::to_string(sim::kTickPeriodNs * 6), "VARNOSK", {});
  ExpectCleanEnd(run);
  std::vector<std::string> lines = Lines(run.out());
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[6], "10 in 3.296 seconds");
  EXPECT_EQ(lines[10], "10 in 6.591 seconds");
}

// An output error ends the run at once, with its report on the other
// stream and the DOS error as exit code.
TEST(Varnosk, OutputErrors) {
  {
    SCOPED_TRACE("standard error fails");
    HostRun run;
    RunOnMachine(run, std::string(kMachine) + " --stderr=fail:5", "VARNOSK", {});
    EXPECT_EQ(run.result.exit_code, 5);
    EXPECT_EQ(run.out(),
              std::string(kDefaultDriverReport) + "\r\n"
              "Query A20 Line Status Measurement\r\nWrite error 5 on standard error\r\n");
    EXPECT_EQ(run.pc.xms.calls[0x07], 0u);
  }
  {
    SCOPED_TRACE("standard output fails");
    HostRun run;
    RunOnMachine(run, std::string(kMachine) + " --stdout=fail:6", "VARNOSK", {"/R"});
    EXPECT_EQ(run.result.exit_code, 6);
    EXPECT_EQ(run.err(), "Write error 6 on standard output\r\n");
  }
  {
    SCOPED_TRACE("standard output full after the help's first line");
    HostRun run;
    RunOnMachine(run, "--stdout=full:23", "VARNOSK", {"/?"});
    EXPECT_EQ(run.result.exit_code, 0x27);
    EXPECT_EQ(run.out(), "VARNOSK.EXE [/R] [/I]\r\n");
    EXPECT_EQ(run.err(), "Write error 39 on standard output\r\n");
  }
}

// Every driver call runs with the program's interrupts on; only the
// installation check (a zeroed pack) runs with them off.
TEST(Varnosk, InterruptFlagAroundTheCalls) {
  HostRun run;
  RunOnMachine(run, kMachine, "VARNOSK", {});
  ExpectCleanEnd(run);
  ASSERT_GE(run.pc.xms.records.size(), 4u);
  EXPECT_FALSE(run.pc.xms.records[0].far_call);
  EXPECT_FALSE(run.pc.xms.records[0].interrupts_enabled);
  for (const sim::XmsCallRecord& record : run.pc.xms.records) {
    if (record.far_call) {
      EXPECT_TRUE(record.interrupts_enabled);
    }
  }
}

// ---------------------------------------------------------------------------
// Midnight
// ---------------------------------------------------------------------------

// Started shortly before the BIOS count restarts at 0, the run ends and
// writes what it writes in the middle of the day.
TEST(Varnosk, AcrossMidnight) {
  Watchdog watchdog("VARNOSK across midnight", std::chrono::seconds(60));
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{}, std::vector<std::string>{"/R"}}) {
    HostRun midday;
    RunOnMachine(midday, std::string(kMachine) + " --start-tick=700000", "VARNOSK", words);
    ExpectCleanEnd(midday);
    ASSERT_EQ(Lines(midday.out()).size(), words.empty() ? 11u : 13u);
    for (uint32_t before : {1u, 10u, 54u, 55u, 56u, 80u, 109u, 110u}) {
      SCOPED_TRACE(std::to_string(before) + " ticks before midnight");
      HostRun run;
      RunOnMachine(run, std::string(kMachine) + " --start-tick=" + std::to_string(0x1800B0 - before),
                   "VARNOSK", words);
      ExpectCleanEnd(run);
      EXPECT_EQ(run.out(), midday.out());
      EXPECT_EQ(run.err(), midday.err());
    }
  }
}

}  // namespace
