// A20SCAN's way back, on every wiring of the A20 gate and every entry state
// of its two inputs, the line and the XMS driver's count, with an 8042 that
// answers D0h with a stale byte first or ignores D1h: in both builds (the
// host build over the simulated PC, the real .EXE on the rig) nothing
// reaches DOS while the line is away from its entry state, the machine ends
// as it came (or the screen says what is left different), every closing
// line is true of the end state (the line, both gate bits, the driver's
// count) and the exit code is the one the method lines give.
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
  // Also a driver that reports success and switches nothing, and one that
  // switches but never looks at the line afterwards (no 82h, no 94h).
  const char* drivers[] = {"", "--xms-gate=port92",
                           "--xms-disable-at-zero=fail --xms-enable-gate=first",
                           "--xms-gate=none", "--xms-check=none"};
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

bool Bit1(uint8_t value) { return (value & 0x02) != 0; }

// The 8042's and port 92h's A20 bits as a program reads them back.
bool KbcBit(const sim::Pc& pc) { return sim::ReadBackA20(pc.board, Bit1(pc.kbc.output_port)); }
bool Port92Bit(const sim::Pc& pc) { return sim::ReadBackA20(pc.board, Bit1(pc.port92.value)); }

const char* Word(bool on) { return on ? "Enabled" : "Disabled"; }

// Every closing line holds against the end state, and a state no line
// names is as on entry: "A20 is X again, as on entry." and "A20 is X, not
// Y as on entry." name the line; "... is left X, not Y as on entry." a gate
// bit; the XMS lines the driver's count. Where the memory never wrapped the
// line is not named, and the screen must say so instead.
void ExpectTrueClosingLines(const std::string& out, const sim::Pc& before, const sim::Pc& pc) {
  size_t closing = out.rfind("\r\n\r\n");
  ASSERT_NE(closing, std::string::npos) << out;
  std::string tail = out.substr(closing + 4);
  bool entry = sim::A20Line(before);
  bool line = sim::A20Line(pc);
  std::string again = std::string("A20 is ") + Word(line) + " again, as on entry.\r\n";
  std::string moved = std::string("A20 is ") + Word(line) + ", not " + Word(entry) +
                      " as on entry.\r\n";
  std::string unseen =
      "A20 is Enabled in the memory, as on entry: no method made it wrap,\r\n"
      "so the memory cannot show where the gates left the line.\r\n";
  if (tail.compare(0, unseen.size(), unseen) == 0) {
    // Only where the memory shows the line on and did on entry.
    EXPECT_TRUE(sim::MemoryA20(pc) && sim::MemoryA20(before)) << out;
    tail = tail.substr(unseen.size());
  } else if (line == entry) {
    ASSERT_EQ(tail.compare(0, again.size(), again), 0) << "end line " << line << "\n" << out;
    tail = tail.substr(again.size());
  } else {
    ASSERT_EQ(tail.compare(0, moved.size(), moved), 0) << "end line " << line << "\n" << out;
    tail = tail.substr(moved.size());
  }
  struct Gate {
    const char* name;
    bool entry;
    bool now;
  };
  const Gate gates[] = {{"The 8042's A20 bit", KbcBit(before), KbcBit(pc)},
                        {"Port 92h's A20 bit", Port92Bit(before), Port92Bit(pc)}};
  for (const Gate& gate : gates) {
    std::string left = std::string(gate.name) + " is left " + Word(!gate.entry) + ", not " +
                       Word(gate.entry) + " as on entry.\r\n";
    if (tail.compare(0, left.size(), left) == 0) {
      EXPECT_NE(gate.now, gate.entry) << gate.name << "\n" << out;
      tail = tail.substr(left.size());
    } else {
      EXPECT_EQ(gate.now, gate.entry) << gate.name << " changed unnamed\n" << out;
    }
  }
  std::string driver =
      "The BIOS, 8042 and port 92h tests went behind the XMS driver's back:\r\n"
      "its own A20 count is untouched by them.\r\n";
  if (before.xms.present) {
    EXPECT_EQ(tail, driver) << out;
  } else {
    EXPECT_EQ(tail, "") << out;
  }
  EXPECT_EQ(pc.xms.local_enables, before.xms.local_enables) << out;
  // The reasons under the driver's line: a count of others exists, or the
  // driver's enable moves no gate (none at all, or only the first enable).
  if (Has(out, "    A20 stays on: the driver still counts other local enables\r\n")) {
    EXPECT_GE(before.xms.local_enables, 1u) << out;
  }
  // A gate bit named as holding the line was set on entry, and only memory
  // that wraps can have shown that it holds anything.
  struct Holder {
    const char* words;
    bool entry;
  };
  const Holder holders[] = {{"    A20 stays on, with the 8042's", KbcBit(before)},
                            {"    A20 stays on, with port 92h's", Port92Bit(before)},
                            {"and port 92h's bits set", Port92Bit(before)}};
  for (const Holder& holder : holders) {
    if (!Has(out, holder.words)) continue;
    EXPECT_TRUE(holder.entry) << holder.words << ": bit not set on entry\n" << out;
    EXPECT_TRUE(before.board.wraps) << holder.words << ": the memory could not show it\n" << out;
  }
  if (Has(out, "    A20 stays on: the driver's local enable moves no gate\r\n")) {
    EXPECT_TRUE(before.xms.gate == sim::XmsGate::None ||
                (before.xms.enable_gate == sim::XmsEnableGate::First &&
                 before.xms.local_enables >= 1))
        << out;
  }
}

// What every run promises: no fault, no reset, interrupts on, nothing
// written with the line away, true closing lines, the exit code the method
// lines give.
void ExpectTrueRun(const sim::Pc& before, const Outcome& run) {
  const sim::Pc& pc = *run.pc;
  const std::string& out = pc.console.out.bytes;
  EXPECT_EQ(run.fault, "");
  EXPECT_TRUE(run.interrupts_on);
  EXPECT_TRUE(pc.board.resets.empty());
  EXPECT_EQ(pc.console.err.bytes, "");
  // Memory that never wraps reaches the HMA whatever the line: only there
  // may DOS be entered with the line away.
  bool entry = sim::A20Line(before);
  for (const sim::ConsoleWrite& write : pc.console.writes) {
    if (!before.board.wraps) break;
    EXPECT_EQ(write.a20, entry) << "written with the line away: " << write.bytes;
  }
  ExpectTrueClosingLines(out, before, pc);
  EXPECT_EQ(pc.dos.xms_enables, before.dos.xms_enables);
  EXPECT_EQ(run.exit_code, ExitFromScreen(out)) << out;
}

// On the wirings of the table the line also ends as on entry, and each
// gate byte as on entry but for a bit the screen names, which only an
// 8042 that takes no D1h leaves.
void ExpectKeptItsPromise(const Row& row, const sim::Pc& before, const Outcome& run) {
  const sim::Pc& pc = *run.pc;
  const std::string& out = pc.console.out.bytes;
  ExpectTrueRun(before, run);
  EXPECT_EQ(sim::A20Line(pc), row.line);
  EXPECT_EQ(sim::MemoryA20(pc), row.line);
  EXPECT_FALSE(Has(out, "could not be put back")) << out;
  uint8_t kbc_bit = Has(out, "The 8042's A20 bit is left ") ? 0x02 : 0x00;
  uint8_t port92_bit = Has(out, "Port 92h's A20 bit is left ") ? 0x02 : 0x00;
  EXPECT_EQ(pc.kbc.output_port, before.kbc.output_port ^ kbc_bit);
  EXPECT_EQ(pc.port92.value, before.port92.value ^ port92_bit);
  if (row.fault != Fault::IgnoresD1) {
    EXPECT_EQ(kbc_bit | port92_bit, 0) << out;
  }
  EXPECT_EQ(pc.xms.local_enables, row.count);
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

// Machines off the table, each with a way A20SCAN could say more than it
// saw: a driver that switches nothing or does not look at the line, with
// the line on and the count at none; DOS loaded high through a slow gate,
// and a gate still settling when A20SCAN starts (the memory one wrap test
// behind); an 8042 that answers the same byte whatever was written; memory
// that never wraps, where the last write sets the line.
struct Machine {
  const char* name;
  const char* description;
  bool unsettled;  // the memory still shows the line's state before the last switch
};

void PrintTo(const Machine& machine, std::ostream* os) { *os << machine.description; }

const Machine kMachines[] = {
    {"Port92HoldsUncheckingDriver", "--port92-value=02 --xms-check=none", false},
    {"KbcHoldsSwitchlessDriver", "--a20=on --xms-gate=none", false},
    {"DosHighSwitchlessDriver", "--dos=high --xms-gate=none --a20=on", false},
    {"DosHighUncheckingDriver", "--dos=high --xms-check=none --port92-value=02", false},
    {"DosHighSlowGate", "--a20-settle=1 --dos=high", false},
    {"DosHighSlowerGateLastWrite", "--a20-settle=5 --dos=high --a20-gates=last-write", false},
    {"StillSettlingOnEntry", "--a20=on --a20-settle=2", true},
    {"StillSettlingNoDriver", "--a20=on --a20-settle=2 --xms=absent --bios-a20=absent", true},
    {"StuckOutputByte", "--kbc=stuck-output:C6", false},
    {"SilentKbcBitSet", "--kbc=silent:DF", false},
    {"NeverWrapsLastWrite",
     "--a20-gates=last-write --a20-wrap=never --a20=on --kbc-d1=ignore --xms=absent", false},
    {"NeverWrapsWithDriver", "--a20-gates=last-write --a20-wrap=never --a20=on --kbc-d1=ignore",
     false},
    {"NeverWrapsBothBitsSet", "--a20-wrap=never --a20=on --port92-value=02", false},
    {"NeverWrapsDriverOnPort92", "--a20-wrap=never --a20=on --xms-gate=port92 --port92-value=02",
     false},
    {"NeverWrapsKbcBitSet", "--a20-wrap=never --a20=on", false},
};

bool BuildsMachine(sim::Pc& pc, const Machine& machine) {
  std::string error;
  if (!sim::BuildMachine(pc, machine.description, &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  if (machine.unsettled) {
    pc.board.memory_a20 = !pc.board.a20;
    pc.board.settle_left = 1;
  }
  return true;
}

class A20ScanClosing : public ::testing::TestWithParam<Machine> {};

TEST_P(A20ScanClosing, HostBuild) {
  sim::Pc before;
  sim::Pc pc;
  ASSERT_TRUE(BuildsMachine(before, GetParam()) && BuildsMachine(pc, GetParam()));
  sim::SetCommandLine(pc, {});
  const Program* program = FindProgram("A20SCAN");
  ASSERT_NE(program, nullptr);
  sim::RunResult result = sim::RunProgram(pc, program->entry);
  ExpectTrueRun(before, Outcome{&pc, result.exit_code, result.fault, result.interrupts_on_at_exit});
  // The entry line is the gate's, once the memory has caught up with it.
  std::string entry = std::string("  Memory wrap (Real): ") + Word(sim::A20Line(before));
  EXPECT_TRUE(Has(pc.console.out.bytes, entry) || !before.board.wraps) << pc.console.out.bytes;
}

TEST_P(A20ScanClosing, RealExe) {
  sim::Pc before;
  rig::RigRun run;
  ASSERT_TRUE(BuildsMachine(before, GetParam()) && BuildsMachine(run.pc, GetParam()));
  ASSERT_TRUE(rig::RunExeOnMachine(run, rig::ExePath(A20_RIG_DOS_DIR, "A20SCAN"), {}))
      << run.error;
  ExpectTrueRun(before, Outcome{&run.pc, run.result.exit_code, run.result.fault,
                                run.result.interrupts_on_at_exit});
}

INSTANTIATE_TEST_SUITE_P(Machines, A20ScanClosing, ::testing::ValuesIn(kMachines),
                         [](const ::testing::TestParamInfo<Machine>& row) {
                           return std::string(row.param.name);
                         });

// Where the memory wraps, a bit that holds the line is named: switched off
// too, it let the memory wrap (the rows above where it never wraps name
// none). Both builds.
TEST(A20ScanHeldBy, NamedWhereTheMemoryShowedIt) {
  struct Case {
    const char* machine;
    const char* lines;
  };
  const Case cases[] = {
      {"--a20=on",
       "  BIOS (2401h/2400h): no effect (off: none of 1000)\r\n"
       "    A20 stays on, with the 8042's bit set\r\n"},
      {"--a20=on --port92-value=02",
       "  8042 (D1h):         no effect (off: none of 1000)\r\n"
       "    A20 stays on, with port 92h's bit set\r\n"},
      {"--a20=on --port92-value=02",
       "  Port 92h (bit 1):   no effect (off: none of 1000)\r\n"
       "    A20 stays on, with the 8042's bit set\r\n"},
      {"--port92-value=02 --xms-gate=none",
       "  8042 (D1h):         no effect (off: none of 1000)\r\n"
       "    A20 stays on, with port 92h's bit set\r\n"},
  };
  const Program* program = FindProgram("A20SCAN");
  ASSERT_NE(program, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc;
    std::string error;
    ASSERT_TRUE(sim::BuildMachine(pc, c.machine, &error)) << error;
    sim::SetCommandLine(pc, {});
    sim::RunProgram(pc, program->entry);
    EXPECT_TRUE(Has(pc.console.out.bytes, c.lines)) << pc.console.out.bytes;
    rig::RigRun run;
    ASSERT_TRUE(rig::RunExe(run, c.machine, rig::ExePath(A20_RIG_DOS_DIR, "A20SCAN"), {}))
        << run.error;
    EXPECT_TRUE(Has(run.out(), c.lines)) << run.out();
  }
}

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
