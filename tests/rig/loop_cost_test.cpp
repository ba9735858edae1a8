// VARNOSK's timed loops at register level on the PC rig: what they cost the
// program per XMS call, against the hand-written loop XMSLOOP (bench/), and
// that they still do the right thing when the driver changes every register
// the driver's contract lets it change.
//
// The cost is a count of the program's own instructions, not a time: the
// same for every run of the same code, whatever the driver takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_cost.h"
#include "description.h"
#include "rig.h"
#include "xms_host.h"

namespace {

const std::string kVarnosk = A20_RIG_DOS_DIR "/VARNOSK.EXE";
const std::string kHandLoop = A20_BENCH_DIR "/XMSLOOP.EXE";

// A slow driver keeps the runs short; the count per call is the same.
const char kSlowDriver[] = "--xms-cost=1000000";

// How far VARNOSK's loops may stay behind the hand loop's: its figure on
// the user's screen is then off by little more than the driver's own time
// would allow.
constexpr double kBound = 1.3;

const bench::CallCost& HandLoop() {
  static bench::CallCost cost;
  static bool measured = false;
  if (!measured) {
    measured = true;
    EXPECT_TRUE(bench::MeasureCallCost(kHandLoop, {}, kSlowDriver, &cost)) << cost.error;
  }
  return cost;
}

struct CostCase {
  const char* name;
  std::vector<std::string> words;
};

void PrintTo(const CostCase& test, std::ostream* out) { *out << test.name; }

class LoopCostTest : public ::testing::TestWithParam<CostCase> {};

TEST_P(LoopCostTest, ProgramInstructionsPerCallWithinBoundOfHandLoop) {
  const bench::CallCost& hand = HandLoop();
  ASSERT_GT(hand.queries.units, 0u) << hand.out;
  ASSERT_GT(hand.pairs.units, 0u) << hand.out;

  bench::CallCost cost;
  ASSERT_TRUE(bench::MeasureCallCost(kVarnosk, GetParam().words, kSlowDriver, &cost))
      << cost.error;
  ASSERT_GT(cost.queries.units, 0u) << cost.out;
  ASSERT_GT(cost.pairs.units, 0u) << cost.out;
  EXPECT_LE(cost.queries.PerUnit(), kBound * hand.queries.PerUnit())
      << "per query: VARNOSK " << cost.queries.PerUnit() << ", hand loop "
      << hand.queries.PerUnit();
  EXPECT_LE(cost.pairs.PerUnit(), kBound * hand.pairs.PerUnit())
      << "per pair: VARNOSK " << cost.pairs.PerUnit() << ", hand loop "
      << hand.pairs.PerUnit();
}

INSTANTIATE_TEST_SUITE_P(Varnosk, LoopCostTest,
                         ::testing::Values(CostCase{"DirectOrder", {}},
                                           CostCase{"ReverseOrder", {"/R"}}),
                         [](const ::testing::TestParamInfo<CostCase>& row) {
                           return std::string(row.param.name);
                         });

// The reading of a call sequence: a report call, a loop of 10-call batches
// costing 4 instructions a call and 7 more at each batch's end, then a
// check that is no part of the loop. Pairs likewise, with 9 a pair and 5
// a batch, starting in either order.
std::vector<bench::DriverCall> Sequence(const std::vector<uint8_t>& loop_functions,
                                        uint64_t per_unit, uint64_t per_batch, int batches) {
  std::vector<bench::DriverCall> calls;
  uint64_t program = 1000;
  calls.push_back({0x00, program});
  program += 5000;  // the report and the notice
  size_t width = loop_functions.size();
  for (int batch = 0; batch < batches; ++batch) {
    for (int unit = 0; unit < 10; ++unit) {
      for (size_t i = 0; i < width; ++i) {
        calls.push_back({loop_functions[i], program});
        program += i + 1 == width ? per_unit - (width - 1) : 1;
      }
    }
    program += per_batch;
  }
  program += 3000;  // the result line
  calls.push_back({0x07, program});
  calls.push_back({0x05, program + 100});
  return calls;
}

TEST(LoopCostReading, WholeBatchesOfTheLongestRun) {
  struct Case {
    const char* name;
    std::vector<uint8_t> functions;
    bool pairs;
    uint64_t per_unit, per_batch;
    int batches;
    double expected;  // per query or per pair
  } const cases[] = {
      {"queries", {0x07}, false, 4, 7, 40, 4.7},
      {"queries, shortest run measured", {0x07}, false, 4, 7, 3, 4.7},
      {"enable then disable", {0x05, 0x06}, true, 9, 5, 25, 9.5},
      {"disable then enable", {0x06, 0x05}, true, 9, 5, 25, 9.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bench::DriverCall> calls = Sequence(c.functions, c.per_unit, c.per_batch,
                                                    c.batches);
    bench::LoopCost cost = c.pairs ? bench::PairLoopCost(calls) : bench::QueryLoopCost(calls);
    EXPECT_EQ(cost.units % 10, 0u);
    EXPECT_GT(cost.units, 0u);
    EXPECT_DOUBLE_EQ(cost.PerUnit(), c.expected);
  }
  // Fewer than three batches: nothing whole to take between the ends.
  bench::LoopCost short_run = bench::QueryLoopCost(Sequence({0x07}, 4, 7, 2));
  EXPECT_EQ(short_run.units, 0u);
}

// A driver that keeps DS, SS, SP and BP, as its contract says, and changes
// every other register it can: the upper halves of EAX and EBX, BH, ECX,
// EDX, ESI, EDI, ES, and the flags (every arithmetic flag and the
// direction flag set). AX and BL are its answer to the A20 functions; the
// version call (00h) answers in BX and DX too and is left as it is.
bool IsA20Function(uint8_t function) { return function >= 0x05 && function <= 0x07; }

void ChangeWhatTheDriverMay(RegisterPack& registers) {
  registers.EAX = 0xA5A50000 | registers.AX;
  registers.EBX = 0x5A5A0000 | 0xC300 | registers.BL;
  registers.ECX = 0xDEAD0001;
  registers.EDX = 0xDEAD0002;
  registers.ESI = 0xDEAD0003;
  registers.EDI = 0xDEAD0004;
  registers.ES = 0x1234;
  registers.EFLAGS |= 0x0CD5;
}

struct DriverCase {
  const char* name;
  std::string machine;
  std::vector<std::string> words;
};

void PrintTo(const DriverCase& test, std::ostream* out) { *out << test.name; }

class ChangingDriverTest : public ::testing::TestWithParam<DriverCase> {};

// The same run twice, with the plain simulated driver and with one that
// also changes everything it may: the output must not differ by a byte
// (the change costs no virtual time, so even the counts agree).
TEST_P(ChangingDriverTest, VarnoskWritesWhatItWritesWithAPlainDriver) {
  const DriverCase& test = GetParam();
  std::string description = std::string(kSlowDriver) + " " + test.machine;

  rig::RigRun plain;
  ASSERT_TRUE(rig::RunExe(plain, description, kVarnosk, test.words)) << plain.error;
  ASSERT_TRUE(plain.result.Clean()) << plain.result.fault;

  sim::Pc pc;
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(pc, description, &error)) << error;
  sim::SetCommandLine(pc, test.words);
  rig::Rig rig(pc);
  ASSERT_TRUE(rig.LoadExe(kVarnosk, &error)) << error;
  FarAddress entry = pc.xms.entry;
  int calls = 0;
  rig.OnFarCall(entry, [&](RegisterPack& registers) {
    uint8_t function = registers.AH;
    sim::FarCall(pc, entry, registers);
    if (IsA20Function(function)) {
      ++calls;
      ChangeWhatTheDriverMay(registers);
    }
  });
  rig::RigResult result = rig.Run();
  ASSERT_TRUE(result.Clean()) << result.fault;
  EXPECT_GT(calls, 0);
  EXPECT_EQ(pc.console.out.bytes, plain.out());
  EXPECT_EQ(pc.console.err.bytes, plain.err());
  EXPECT_EQ(result.exit_code, plain.result.exit_code);
}

INSTANTIATE_TEST_SUITE_P(
    Varnosk, ChangingDriverTest,
    ::testing::Values(
        DriverCase{"DirectOrder", "", {}},
        DriverCase{"ReverseOrder", "--a20=on", {"/R"}},
        // Every enable fails: /I passes over each one inside the loop.
        DriverCase{"IgnoredFailuresInTheLoop", "--xms-script=05:0000:82", {"/I"}},
        DriverCase{"ReverseIgnoredFailures", "--xms-script=06:0000:94", {"/R", "/I"}},
        DriverCase{"FailedEnableReported", "--xms-script=05:0000:82", {}},
        DriverCase{"FailedQueryInTheLoop", "--xms-script=07:0000:80", {}}),
    [](const ::testing::TestParamInfo<DriverCase>& row) {
      return std::string(row.param.name);
    });

}  // namespace
