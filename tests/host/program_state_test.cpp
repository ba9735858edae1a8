// Every host run starts from the program state as loaded, as on DOS: a run
// after another one in the same process finds every global of the program
// logic zeroed, whatever the run before it left there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "machine.h"
#include "tools/programs.h"
#include "tools/varnosk/err_output.h"
#include "tools/varnosk/speed.h"
#include "xms.h"

namespace {

struct StateCase {
  const char* program;
  const char* machine;
  // A run that leaves globals set behind it (the XMS entry found, an
  // option taken), and whether the program has globals to leave set.
  std::vector<std::string> first_words;
  bool leaves_globals;
};

// A driver call costs 1 ms, so that VARNOSK's measurements are short.
const StateCase kCases[] = {
    {"TALMORE", "", {"E"}, false},
    {"KESTRIN", "", {"E"}, false},
    {"DORVANT", "", {"E"}, true},
    {"BELMIRO", "--xms-cost=1000000", {}, true},
    {"VARNOSK", "--xms-cost=1000000", {"/R", "/I"}, true},
    {"A20SCAN", "", {}, true},
};

// What the next run finds at its entry, before the program runs.
struct AtEntry {
  bool state_as_loaded = false;
  FarAddress xms_entry = {0xFFFF, 0xFFFF};
  bool ignore_errors = true;
  bool reverse_order = true;
  int32_t deadline = -1;
  uint8_t err_output_length = 0xFF;
};

AtEntry seen;
const Program* probed = nullptr;

void ProbeThenRun() {
  seen.state_as_loaded = sim::ProgramStateAsLoaded();
  seen.xms_entry = XmsEntry;
  seen.ignore_errors = IgnoreErrors;
  seen.reverse_order = ReverseOrder;
  seen.deadline = Deadline;
  seen.err_output_length = ErrOutput.length;
  probed->entry();
}

class ProgramState : public ::testing::TestWithParam<StateCase> {};

TEST_P(ProgramState, SecondRunStartsFromZeroedGlobals) {
  const StateCase& c = GetParam();
  probed = FindProgram(c.program);
  ASSERT_NE(probed, nullptr);

  HostRun plain;
  RunOnMachine(plain, c.machine, c.program, {});

  HostRun first;
  RunOnMachine(first, c.machine, c.program, c.first_words);
  ASSERT_EQ(first.result.fault, "");
  if (c.leaves_globals) {
    // Otherwise the checks below could not tell a reset from none.
    EXPECT_FALSE(sim::ProgramStateAsLoaded()) << "the first run left no global set";
  }

  HostRun second;
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(second.pc, c.machine, &error)) << error;
  sim::SetCommandLine(second.pc, {});
  seen = AtEntry();
  second.result = sim::RunProgram(second.pc, ProbeThenRun);

  EXPECT_TRUE(seen.state_as_loaded);
  EXPECT_EQ(seen.xms_entry.segment, 0);
  EXPECT_EQ(seen.xms_entry.offset, 0);
  EXPECT_FALSE(seen.ignore_errors);
  EXPECT_FALSE(seen.reverse_order);
  EXPECT_EQ(seen.deadline, 0);
  EXPECT_EQ(seen.err_output_length, 0);
  // And it runs as the run before the first one did.
  EXPECT_EQ(second.out(), plain.out());
  EXPECT_EQ(second.err(), plain.err());
  EXPECT_EQ(second.result.exit_code, plain.result.exit_code);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramState, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StateCase>& row) {
                           return std::string(row.param.program);
                         });

// Every program of the table has its row above.
TEST(ProgramStateTable, CoversEveryProgram) {
  for (const Program* program = ProgramsBegin(); program != ProgramsEnd(); ++program) {
    bool found = false;
    for (const StateCase& c : kCases) found = found || std::string(c.program) == program->name;
    EXPECT_TRUE(found) << program->name << " has no row in kCases";
  }
}

}  // namespace
