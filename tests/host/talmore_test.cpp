// TALMORE over the simulated PC: exact output bytes, exit code and every
// access to port 92h.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const char kFalse[] = "A20 Enabled: FALSE\r\n";
const char kTrue[] = "A20 Enabled: TRUE\r\n";
const char kEnable[] = "\r\nEnable A20\r\n\r\n";
const char kDisable[] = "\r\nDisable A20\r\n\r\n";

struct TalmoreCase {
  const char* name;
  const char* machine;
  std::vector<std::string> words;
  std::string out;
  std::vector<std::string> trace;
};

class TalmoreTest : public ::testing::TestWithParam<TalmoreCase> {};

TEST_P(TalmoreTest, WritesLinesAndPort) {
  const TalmoreCase& c = GetParam();
  HostRun run;
  RunOnMachine(run, c.machine, "TALMORE", c.words);
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.out(), c.out);
  EXPECT_EQ(run.err(), "");
  EXPECT_EQ(run.Trace(), c.trace);
  EXPECT_TRUE(run.pc.board.resets.empty());
  EXPECT_TRUE(run.result.interrupts_on_at_exit);
}

const std::vector<std::string> kReadOnly00 = {"in 92h=00h"};
const std::vector<std::string> kEnable00 = {"in 92h=00h", "in 92h=00h", "out 92h=02h",
                                            "in 92h=02h"};
const std::vector<std::string> kDisable02 = {"in 92h=02h", "in 92h=02h", "out 92h=00h",
                                             "in 92h=00h"};

INSTANTIATE_TEST_SUITE_P(
    Words, TalmoreTest,
    ::testing::Values(
        TalmoreCase{"NoArgument", "", {}, kFalse, kReadOnly00},
        TalmoreCase{"E", "", {"E"}, std::string(kFalse) + kEnable + kTrue, kEnable00},
        TalmoreCase{"e", "", {"e"}, std::string(kFalse) + kEnable + kTrue, kEnable00},
        TalmoreCase{"enable", "", {"enable"}, std::string(kFalse) + kEnable + kTrue, kEnable00},
        TalmoreCase{"ENABLE", "", {"ENABLE"}, std::string(kFalse) + kEnable + kTrue, kEnable00},
        TalmoreCase{"ex", "", {"ex"}, std::string(kFalse) + kEnable + kTrue, kEnable00},
        TalmoreCase{"D", "--port92=02", {"D"}, std::string(kTrue) + kDisable + kFalse, kDisable02},
        TalmoreCase{"d", "--port92=02", {"d"}, std::string(kTrue) + kDisable + kFalse, kDisable02},
        TalmoreCase{"disable", "--port92=02", {"disable"},
                    std::string(kTrue) + kDisable + kFalse, kDisable02},
        TalmoreCase{"x", "", {"x"}, kFalse, kReadOnly00},
        TalmoreCase{"SlashE", "", {"/E"}, kFalse, kReadOnly00},
        TalmoreCase{"DashD", "--port92=02", {"-d"}, kTrue, {"in 92h=02h"}},
        TalmoreCase{"Digit", "", {"1"}, kFalse, kReadOnly00},
        // Only the first word decides; a second one is never looked at.
        TalmoreCase{"xThenE", "", {"x", "E"}, kFalse, kReadOnly00},
        TalmoreCase{"EThenX", "", {"E", "x"}, std::string(kFalse) + kEnable + kTrue, kEnable00}),
    [](const ::testing::TestParamInfo<TalmoreCase>& row) { return row.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Ports, TalmoreTest,
    ::testing::Values(
        // Every other bit is written back as read.
        TalmoreCase{"C8Enable", "--port92=C8", {"E"}, std::string(kFalse) + kEnable + kTrue,
                    {"in 92h=C8h", "in 92h=C8h", "out 92h=CAh", "in 92h=CAh"}},
        TalmoreCase{"CADisable", "--port92=CA", {"D"}, std::string(kTrue) + kDisable + kFalse,
                    {"in 92h=CAh", "in 92h=CAh", "out 92h=C8h", "in 92h=C8h"}},
        // Switching to the state the bit already has still writes the port.
        TalmoreCase{"AlreadySet", "--port92=02", {"E"}, std::string(kTrue) + kEnable + kTrue,
                    {"in 92h=02h", "in 92h=02h", "out 92h=02h", "in 92h=02h"}},
        TalmoreCase{"AlreadyClear", "", {"D"}, std::string(kFalse) + kDisable + kFalse,
                    {"in 92h=00h", "in 92h=00h", "out 92h=00h", "in 92h=00h"}},
        // An absent port floats at FFh: TRUE before and after, and the byte
        // written back has the reset bit clear.
        TalmoreCase{"AbsentEnable", "--port92=absent", {"E"}, std::string(kTrue) + kEnable + kTrue,
                    {"in 92h=FFh", "in 92h=FFh", "out 92h=FEh", "in 92h=FFh"}},
        TalmoreCase{"AbsentDisable", "--port92=absent", {"D"},
                    std::string(kTrue) + kDisable + kTrue,
                    {"in 92h=FFh", "in 92h=FFh", "out 92h=FCh", "in 92h=FFh"}},
        TalmoreCase{"ReadOnly", "--port92=readonly", {"E"}, std::string(kFalse) + kEnable + kFalse,
                    {"in 92h=00h", "in 92h=00h", "out 92h=02h", "in 92h=00h"}},
        // A port that reads its reset bit back as 1 is not reset by the
        // write-back.
        TalmoreCase{"LatchedResetEnable", "--port92=01", {"E"},
                    std::string(kFalse) + kEnable + kTrue,
                    {"in 92h=01h", "in 92h=01h", "out 92h=02h", "in 92h=02h"}},
        TalmoreCase{"LatchedResetDisable", "--port92=03", {"d"},
                    std::string(kTrue) + kDisable + kFalse,
                    {"in 92h=03h", "in 92h=03h", "out 92h=00h", "in 92h=00h"}}),
    [](const ::testing::TestParamInfo<TalmoreCase>& row) { return row.param.name; });

TEST(Talmore, FollowsTheGateThroughPort92) {
  HostRun run;
  RunOnMachine(run, "", "TALMORE", {"E"});
  EXPECT_TRUE(sim::A20Line(run.pc));
  RunOnMachine(run, "--port92=02", "TALMORE", {"D"});
  EXPECT_FALSE(sim::A20Line(run.pc));
}

// The status label is on the console before port 92h is read for it: each
// "A20 Enabled: " write is followed by exactly one port access, the read
// whose bit its "TRUE" or "FALSE" reports.
TEST(Talmore, WritesTheLabelBeforeReadingPort92) {
  struct Case {
    const char* machine;
    std::vector<std::string> words;
    size_t labels;
  } const cases[] = {
      {"", {}, 1},
      {"", {"E"}, 2},
      {"--port92=02", {"D"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + (c.words.empty() ? "" : " " + c.words[0]));
    HostRun run;
    RunOnMachine(run, c.machine, "TALMORE", c.words);
    const std::vector<sim::ConsoleWrite>& writes = run.pc.console.writes;
    const std::vector<std::string> trace = run.Trace();
    size_t labels = 0;
    for (size_t i = 0; i + 1 < writes.size(); ++i) {
      if (writes[i].bytes != "A20 Enabled: ") continue;
      ++labels;
      size_t read = writes[i].ports_before;
      ASSERT_LT(read, trace.size());
      EXPECT_EQ(trace[read].rfind("in 92h=", 0), 0u) << trace[read];
      EXPECT_EQ(writes[i + 1].ports_before, read + 1) << "one read between label and answer";
    }
    EXPECT_EQ(labels, c.labels);
  }
}

}  // namespace
