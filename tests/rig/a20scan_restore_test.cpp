// A20SCAN's way back, on every wiring of the A20 gate and every entry state
// of its two inputs, the line and the XMS driver's count, with an 8042 that
// answers D0h with a stale byte first or ignores D1h: in both builds (the
// host build over the simulated PC, the real .EXE on the rig) nothing
// reaches DOS while the line is away from its entry state, the machine ends
// as it came (or the screen says what is left different), the closing line
// is true and the exit code is the one the method lines give.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "board.h"
#include "description.h"
#include "host.h"
#include "rig.h"
#include "tools/programs.h"

namespace {

enum class Fault { None, StaleByte, IgnoresD1 };

struct Row {
  sim::A20Gates gates;
  bool kbc;     // the 8042's output port bit 1 on entry
  bool port92;  // port 92h's bit 1 on entry
  bool line;    // the A20 line on entry (on a latching board: the last write)
  uint32_t count;  // the driver's local enables outstanding on entry
  Fault fault;
  const char* driver;  // the XMS driver's options
};

const char* GatesWord(sim::A20Gates gates) {
  switch (gates) {
    case sim::A20Gates::Or: return "or";
    case sim::A20Gates::LastWrite: return "last-write";
    case sim::A20Gates::OneLatch: return "one-latch";
    case sim::A20Gates::None: return "none";
    case sim::A20Gates::LockedOn: return "locked-on";
    case sim::A20Gates::LockedOff: return "locked-off";
  }
  return "?";
}

std::string Description(const Row& row) {
  std::string text = std::string("--a20-gates=") + GatesWord(row.gates);
  if (row.kbc) text += " --a20=on";
  if (row.port92) text += " --port92-value=02";
  if (row.fault == Fault::StaleByte) text += " --kbc-stale=9C";
  if (row.fault == Fault::IgnoresD1) text += " --kbc-d1=ignore";
  if (row.driver[0] != '\0') text += std::string(" ") + row.driver;
  return text;
}

void PrintTo(const Row& row, std::ostream* os) {
  *os << Description(row) << " line " << row.line << " count " << row.count;
}

// The entry states each wiring allows: on an OR board the line is the OR of
// the two bits; where the last write wins it is either bit; one latch
// behind both is read back by both; without a gate (v86) it is always on.
// The locked boards read the line back in both bits too.
std::vector<Row> EntryStates(uint32_t count, Fault fault, const char* driver) {
  std::vector<Row> rows;
  for (int bits = 0; bits < 4; ++bits) {
    bool kbc = (bits & 1) != 0;
    bool port92 = (bits & 2) != 0;
    rows.push_back({sim::A20Gates::Or, kbc, port92, kbc || port92, count, fault, driver});
    rows.push_back({sim::A20Gates::LastWrite, kbc, port92, kbc, count, fault, driver});
    if (kbc != port92) {
      rows.push_back({sim::A20Gates::LastWrite, kbc, port92, port92, count, fault, driver});
    }
    // No gate at all: the line is on whatever the bits say (every method
    // runs its 1000 tests in vain: the plain rows only).
    if (count == 0 && fault == Fault::None) rows.push_back({sim::A20Gates::None, kbc, port92, true, count, fault, driver});
  }
  rows.push_back({sim::A20Gates::OneLatch, false, false, false, count, fault, driver});
  rows.push_back({sim::A20Gates::OneLatch, true, true, true, count, fault, driver});
  // A line held where it is whatever is written (DOSBox-X's a20=on, off).
  if (count == 0 && fault == Fault::None) {
    rows.push_back({sim::A20Gates::LockedOn, true, true, true, count, fault, driver});
    rows.push_back({sim::A20Gates::LockedOff, false, false, false, count, fault, driver});
  }
  return rows;
}

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  auto add = [&rows](const std::vector<Row>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
  };
  // The driver as HIMEM counts, switching through the 8042 or port 92h, and
  // as DOSBox-X's (a disable at count 0 refused, only the first enable
  // moving the gate).
  const char* drivers[] = {"", "--xms-gate=port92",
                           "--xms-disable-at-zero=fail --xms-enable-gate=first"};
  for (const char* driver : drivers) {
    for (uint32_t count = 0; count <= 2; ++count) add(EntryStates(count, Fault::None, driver));
  }
  // The faults make long runs (each direction that shows nothing takes its
  // 1000 wrap tests; after a stale byte every 8042 wait runs to its bound):
  // fewer rows.
  add(EntryStates(0, Fault::IgnoresD1, ""));
  add(EntryStates(2, Fault::IgnoresD1, "--xms-gate=port92"));
  add(EntryStates(0, Fault::StaleByte, ""));
  add(EntryStates(1, Fault::StaleByte, "--xms-gate=port92"));
  return rows;
}

// The real .EXE runs the rows that differ in what the program does: every
// gate that can be switched, each entry state with each driver at count 0,
// the counts with the first driver, and every fault at count 0 (the host
// build runs them all). Rig time is instructions, and a direction that shows
// nothing costs 1000 wrap tests: the boards where nothing switches (no gate,
// a locked line) stay with the host build.
std::vector<Row> RigRows() {
  std::vector<Row> rows;
  for (const Row& row : AllRows()) {
    bool switches = row.gates == sim::A20Gates::Or || row.gates == sim::A20Gates::LastWrite ||
                    row.gates == sim::A20Gates::OneLatch;
    bool plain = row.fault == Fault::None && (row.count == 0 || row.driver[0] == '\0');
    bool fault = row.fault != Fault::None && row.count == 0;
    if (switches && (plain || fault)) rows.push_back(row);
  }
  return rows;
}

bool Builds(sim::Pc& pc, const Row& row) {
  std::string error;
  if (!sim::BuildMachine(pc, Description(row), &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  // A latching board can hold the line from the bit written last, which
  // power-on (the OR of the two) does not give: set as that write left it.
  pc.board.a20 = row.line;
  pc.board.memory_a20 = row.line;
  pc.xms.local_enables = row.count;
  return true;
}

struct Outcome {
  const sim::Pc* pc;
  int exit_code;
  std::string fault;
  bool interrupts_on;
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The exit code the method lines give: 192 plus the bit of each "works".
int ExitFromScreen(const std::string& out) {
  const char* labels[] = {"  BIOS (2401h/2400h): works", "  8042 (D1h):         works",
                          "  Port 92h (bit 1):   works", "  XMS (05h/06h):      works"};
  int code = 0xC0;
  for (int i = 0; i < 4; ++i) {
    if (Has(out, labels[i])) code |= 1 << i;
  }
  return code;
}

void ExpectKeptItsPromise(const Row& row, const sim::Pc& before, const Outcome& run) {
  const sim::Pc& pc = *run.pc;
  const std::string& out = pc.console.out.bytes;
  EXPECT_EQ(run.fault, "");
  EXPECT_TRUE(run.interrupts_on);
  EXPECT_TRUE(pc.board.resets.empty());
  EXPECT_EQ(pc.console.err.bytes, "");
  // Nothing reached DOS while the line was away.
  for (const sim::ConsoleWrite& write : pc.console.writes) {
    EXPECT_EQ(write.a20, row.line) << "written with the line away: " << write.bytes;
  }
  // The line as on entry, and the closing line says so.
  EXPECT_EQ(sim::A20Line(pc), row.line);
  EXPECT_EQ(sim::MemoryA20(pc), row.line);
  std::string state = row.line ? "Enabled" : "Disabled";
  EXPECT_TRUE(Has(out, "\r\nA20 is " + state + " again, as on entry.\r\n")) << out;
  EXPECT_FALSE(Has(out, "could not be put back")) << out;
  // Both gate bytes as on entry, but for a bit the screen names.
  uint8_t kbc_bit = Has(out, "The 8042's A20 bit is left ") ? 0x02 : 0x00;
  uint8_t port92_bit = Has(out, "Port 92h's A20 bit is left ") ? 0x02 : 0x00;
  EXPECT_EQ(pc.kbc.output_port, before.kbc.output_port ^ kbc_bit);
  EXPECT_EQ(pc.port92.value, before.port92.value ^ port92_bit);
  // Only an 8042 that takes no D1h leaves port 92h holding the line for it.
  if (row.fault != Fault::IgnoresD1) {
    EXPECT_EQ(kbc_bit | port92_bit, 0) << out;
  }
  // The driver's count as on entry; DOS loaded high made no enable of its own.
  EXPECT_EQ(pc.xms.local_enables, row.count);
  EXPECT_EQ(pc.dos.xms_enables, before.dos.xms_enables);
  EXPECT_EQ(run.exit_code, ExitFromScreen(out)) << out;
}

class A20ScanRestore : public ::testing::TestWithParam<Row> {};
class A20ScanRestoreExe : public ::testing::TestWithParam<Row> {};

TEST_P(A20ScanRestore, HostBuild) {
  const Row& row = GetParam();
  sim::Pc before;
  sim::Pc pc;
  ASSERT_TRUE(Builds(before, row) && Builds(pc, row));
  sim::SetCommandLine(pc, {});
  const Program* program = FindProgram("A20SCAN");
  ASSERT_NE(program, nullptr);
  sim::RunResult result = sim::RunProgram(pc, program->entry);
  ExpectKeptItsPromise(row, before,
                       Outcome{&pc, result.exit_code, result.fault, result.interrupts_on_at_exit});
}

TEST_P(A20ScanRestoreExe, RealExe) {
  const Row& row = GetParam();
  sim::Pc before;
  rig::RigRun run;
  ASSERT_TRUE(Builds(before, row) && Builds(run.pc, row));
  ASSERT_TRUE(rig::RunExeOnMachine(run, rig::ExePath(A20_RIG_DOS_DIR, "A20SCAN"), {}))
      << run.error;
  ExpectKeptItsPromise(row, before,
                       Outcome{&run.pc, run.result.exit_code, run.result.fault,
                               run.result.interrupts_on_at_exit});
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  const Row& row = info.param;
  std::string name = GatesWord(row.gates);
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  name += std::string("_kbc") + (row.kbc ? "1" : "0") + "_p92" + (row.port92 ? "1" : "0") +
          "_line" + (row.line ? "1" : "0") + "_count" + std::to_string(row.count);
  if (row.fault == Fault::StaleByte) name += "_stale";
  if (row.fault == Fault::IgnoresD1) name += "_ignoresD1";
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Wirings, A20ScanRestore, ::testing::ValuesIn(AllRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Wirings, A20ScanRestoreExe, ::testing::ValuesIn(RigRows()), RowName);

// DOS loaded high: its own local enable at the start, and another at any
// call that found the line off.
TEST(A20ScanRestoreDosHigh, NoDosCallFindsTheLineAway) {
  const char* machines[] = {"--dos=high", "--dos=high --a20-gates=last-write",
                            "--dos=high --a20-gates=one-latch --xms-gate=port92",
                            "--dos=high --xms-disable-at-zero=fail --xms-enable-gate=first"};
  for (const char* machine : machines) {
    SCOPED_TRACE(machine);
    rig::RigRun run;
    ASSERT_TRUE(rig::RunExe(run, machine, rig::ExePath(A20_RIG_DOS_DIR, "A20SCAN"), {}))
        << run.error;
    EXPECT_EQ(run.result.fault, "");
    EXPECT_EQ(run.pc.dos.xms_enables, 1u);
    EXPECT_EQ(run.pc.xms.local_enables, 1u);
    EXPECT_TRUE(sim::A20Line(run.pc));
    EXPECT_TRUE(Has(run.out(), "A20 is Enabled again, as on entry.")) << run.out();
    EXPECT_EQ(run.result.exit_code, ExitFromScreen(run.out()));
  }
}

}  // namespace
