// KESTRIN over the simulated PC: the exact output bytes, the exit code, the
// controller traffic of every run and the output port it leaves, for each
// kind of argument and of controller.
#include <gtest/gtest.h>

#include "harness.h"
#include "kbc_util.h"
#include "tools/programs.h"

namespace {

using kbc_test::Expect;
using kbc_test::FirstWaitRunsOut;
using kbc_test::ReadSequence;
using kbc_test::SilentRead;
using kbc_test::SilentWrite;
using kbc_test::StuckInputRead;
using kbc_test::StuckInputWrite;
using kbc_test::Traffic;
using kbc_test::WriteSequence;

const std::string kFalse = "A20 Enabled: FALSE\r\n";
const std::string kTrue = "A20 Enabled: TRUE\r\n";
const std::string kEnabling = "Enabling Keyboard Controller A20 Line\r\n";
const std::string kDisabling = "Disabling Keyboard Controller A20 Line\r\n";

struct KestrinCase {
  const char* name;
  const char* machine;
  std::vector<std::string> words;
  std::string out;
  Expect traffic;
  uint8_t output_port;  // after the run
};

class KestrinTest : public ::testing::TestWithParam<KestrinCase> {};

TEST_P(KestrinTest, LinesTrafficAndOutputPort) {
  const KestrinCase& c = GetParam();
  HostRun run;
  RunOnMachine(run, c.machine, "KESTRIN", c.words);
  EXPECT_EQ(run.result.fault, "");
  EXPECT_TRUE(run.pc.board.resets.empty());
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.out(), c.out);
  EXPECT_EQ(run.err(), "");
  EXPECT_EQ(Traffic(run.pc.trace), c.traffic.lines());
  EXPECT_EQ(run.pc.kbc.output_port, c.output_port);
  EXPECT_EQ(sim::A20Line(run.pc), (c.output_port & 0x02) != 0);
  EXPECT_TRUE(run.result.interrupts_on_at_exit);
}

// A report only, a switch with its report twice after, on a controller
// that answers at once.
Expect Report(uint8_t port) { return ReadSequence(port); }
Expect Switch(uint8_t before, uint8_t written) {
  Expect e = ReadSequence(before);
  e.Then(WriteSequence(before, written)).Then(ReadSequence(written)).Then(ReadSequence(written));
  return e;
}

INSTANTIATE_TEST_SUITE_P(
    Words, KestrinTest,
    ::testing::Values(
        KestrinCase{"NoArgument", "", {}, kFalse, Report(0xDD), 0xDD},
        KestrinCase{"NoArgumentOn", "--kbc-out=DF", {}, kTrue, Report(0xDF), 0xDF},
        KestrinCase{"e", "", {"e"}, kFalse + kEnabling + kTrue + kTrue, Switch(0xDD, 0xDF), 0xDF},
        KestrinCase{"E", "", {"E"}, kFalse + kEnabling + kTrue + kTrue, Switch(0xDD, 0xDF), 0xDF},
        KestrinCase{"d", "--kbc-out=DF", {"d"}, kTrue + kDisabling + kFalse + kFalse,
                    Switch(0xDF, 0xDD), 0xDD},
        KestrinCase{"D", "--kbc-out=DF", {"D"}, kTrue + kDisabling + kFalse + kFalse,
                    Switch(0xDF, 0xDD), 0xDD},
        // Only the whole one-letter words switch; words that merely begin
        // with them end the run after the first report.
        KestrinCase{"enable", "", {"enable"}, kFalse, Report(0xDD), 0xDD},
        KestrinCase{"Enable", "", {"Enable"}, kFalse, Report(0xDD), 0xDD},
        KestrinCase{"ee", "", {"ee"}, kFalse, Report(0xDD), 0xDD},
        KestrinCase{"dis", "--kbc-out=DF", {"dis"}, kTrue, Report(0xDF), 0xDF},
        KestrinCase{"Dd", "--kbc-out=DF", {"Dd"}, kTrue, Report(0xDF), 0xDF},
        KestrinCase{"x", "", {"x"}, kFalse, Report(0xDD), 0xDD},
        KestrinCase{"SlashE", "", {"/E"}, kFalse, Report(0xDD), 0xDD},
        KestrinCase{"on", "", {"on"}, kFalse, Report(0xDD), 0xDD},
        // The second argument is never looked at.
        KestrinCase{"eThenX", "", {"e", "x"}, kFalse + kEnabling + kTrue + kTrue,
                    Switch(0xDD, 0xDF), 0xDF},
        KestrinCase{"xThenE", "", {"x", "e"}, kFalse, Report(0xDD), 0xDD},
        KestrinCase{"DThenE", "--kbc-out=DF", {"D", "E"}, kTrue + kDisabling + kFalse + kFalse,
                    Switch(0xDF, 0xDD), 0xDD}),
    [](const ::testing::TestParamInfo<KestrinCase>& row) { return row.param.name; });

// slow:3: each sequence leaves its last byte, 47h, in the input buffer;
// the next one's first write waits two more reads for it.
Expect SlowSwitch() {
  Expect e;
  e.Reads(1).Command(0x60, 1).Data(0x74, 3).Command(0xD0, 3).Answer(0xDD, 6);
  e.Command(0x60, 1).Data(0x47, 3);
  e.Reads(1).Command(0x60, 2).Data(0x74, 3).Command(0xD0, 3).Answer(0xDD, 6);
  e.Command(0xD1, 1).Data(0xDF, 3).Command(0x60, 3).Data(0x47, 3);
  for (int report = 0; report < 2; ++report) {
    e.Reads(1).Command(0x60, 2).Data(0x74, 3).Command(0xD0, 3).Answer(0xDF, 6);
    e.Command(0x60, 1).Data(0x47, 3);
  }
  return e;
}

// A key release (9Ch) nobody read: each sequence gets the byte that waited
// before it, so every answer comes one sequence late.
Expect StaleSwitch() {
  Expect e = FirstWaitRunsOut(ReadSequence(0x9C));
  e.Then(FirstWaitRunsOut(WriteSequence(0xDD, 0xDF)));
  e.Then(FirstWaitRunsOut(ReadSequence(0xDD)));
  e.Then(FirstWaitRunsOut(ReadSequence(0xDF)));
  return e;
}

Expect StuckOutputSwitch(uint8_t stuck, uint8_t written) {
  Expect e = FirstWaitRunsOut(ReadSequence(stuck));
  e.Then(FirstWaitRunsOut(WriteSequence(stuck, written)));
  e.Then(FirstWaitRunsOut(ReadSequence(stuck))).Then(FirstWaitRunsOut(ReadSequence(stuck)));
  return e;
}

Expect SilentSwitch(uint8_t latch, uint8_t written) {
  Expect e = SilentRead(latch);
  e.Then(SilentWrite(latch, written)).Then(SilentRead(latch)).Then(SilentRead(latch));
  return e;
}

Expect StuckInputSwitch(uint8_t written) {
  Expect e = StuckInputRead(0x00);
  e.Then(StuckInputWrite(0x00, written)).Then(StuckInputRead(0x00)).Then(StuckInputRead(0x00));
  return e;
}

INSTANTIATE_TEST_SUITE_P(
    Controllers, KestrinTest,
    ::testing::Values(
        // Switching to the state the bit already has runs the whole write
        // sequence and both reports.
        KestrinCase{"AlreadySet", "--kbc-out=DF", {"E"}, kTrue + kEnabling + kTrue + kTrue,
                    Switch(0xDF, 0xDF), 0xDF},
        KestrinCase{"AlreadyClear", "", {"d"}, kFalse + kDisabling + kFalse + kFalse,
                    Switch(0xDD, 0xDD), 0xDD},
        // A controller that answers only the A20 bit, as DOSBox's does: the
        // reset line is written back as 1 all the same.
        KestrinCase{"ResetBitReadsZeroEnable", "--kbc-out=00", {"e"},
                    kFalse + kEnabling + kTrue + kTrue, Switch(0x00, 0x03), 0x03},
        KestrinCase{"ResetBitReadsZeroDisable", "--kbc-out=02", {"D"},
                    kTrue + kDisabling + kFalse + kFalse, Switch(0x02, 0x01), 0x01},
        KestrinCase{"Slow", "--kbc=slow:3", {"e"}, kFalse + kEnabling + kTrue + kTrue,
                    SlowSwitch(), 0xDF},
        KestrinCase{"StaleKeyRelease", "--kbc-stale=9C", {"e"},
                    kFalse + kEnabling + kFalse + kTrue, StaleSwitch(), 0xDF},
        // Every answer is the stuck byte; it goes back with bit 1 set and
        // bit 0 set, and the reports keep showing the stuck byte.
        KestrinCase{"StuckOutput", "--kbc=stuck-output:9C", {"e"},
                    kFalse + kEnabling + kFalse + kFalse, StuckOutputSwitch(0x9C, 0x9F), 0x9F},
        // Silent: every line still comes, each report after a run-out wait.
        KestrinCase{"SilentNoArgument", "--kbc=silent", {}, kFalse, SilentRead(0x00), 0xDD},
        KestrinCase{"SilentEnable", "--kbc=silent", {"e"}, kFalse + kEnabling + kFalse + kFalse,
                    SilentSwitch(0x00, 0x03), 0x03},
        KestrinCase{"SilentDisable", "--kbc=silent:DF --kbc-out=DF", {"d"},
                    kTrue + kDisabling + kTrue + kTrue, SilentSwitch(0xDF, 0xDD), 0xDD},
        KestrinCase{"StuckInput", "--kbc=stuck-input", {"E"}, kFalse + kEnabling + kFalse + kFalse,
                    StuckInputSwitch(0x03), 0xDD}),
    [](const ::testing::TestParamInfo<KestrinCase>& row) { return row.param.name; });

// KESTRIN never touches the interrupt flag: started with interrupts off it
// ends with them off and the timer never served; started with them on, the
// timer is served on time all through a long run (a stuck controller).
TEST(Kestrin, LeavesTheInterruptFlagAlone) {
  for (bool interrupts_on : {true, false}) {
    SCOPED_TRACE(interrupts_on ? "started with interrupts on" : "started with interrupts off");
    sim::Pc pc;
    kbc_test::Build(pc, "--kbc=stuck-input");
    sim::SetCommandLine(pc, {"e"});
    pc.interrupts_enabled = interrupts_on;
    const Program* kestrin = FindProgram("KESTRIN");
    ASSERT_NE(kestrin, nullptr);
    sim::RunResult result = sim::RunProgram(pc, kestrin->entry);
    EXPECT_EQ(result.fault, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.interrupts_on_at_exit, interrupts_on);
    EXPECT_GT(pc.clock.now_ns, 20 * sim::kTickPeriodNs);
    EXPECT_EQ(sim::TickCount(pc), interrupts_on ? pc.clock.now_ns / sim::kTickPeriodNs : 0u);
  }
}

// Each report writes its label before the controller is asked, so the
// label is out while a slow controller is still being polled. Seen through
// standard output failing: where the label cannot be written, the
// controller is never asked.
TEST(Kestrin, LabelBeforeTheRead) {
  struct Case {
    const char* machine;
    int exit_code;
    std::string out;
    Expect traffic;
  } cases[] = {
      {"--stdout=fail:5", 5, "", Expect()},
      {"--stdout=full:0", 0x27, "", Expect()},
      {"--stdout=full:13", 0x27, "A20 Enabled: ", ReadSequence(0xDD)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    HostRun run;
    RunOnMachine(run, c.machine, "KESTRIN", {"e"});
    EXPECT_EQ(run.result.fault, "");
    EXPECT_EQ(run.result.exit_code, c.exit_code);
    EXPECT_EQ(run.out(), c.out);
    EXPECT_EQ(Traffic(run.pc.trace), c.traffic.lines());
  }
}

}  // namespace
