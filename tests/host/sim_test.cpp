// The simulated PC's own behaviour: the A20 gate and its two inputs, port
// 92h, the BIOS clock and the machine description.
#include <gtest/gtest.h>

#include "description.h"
#include "harness.h"
#include "host.h"
#include "machine.h"
#include "parse.h"
#include "pc.h"

namespace {

sim::Pc Machine(const std::string& description) {
  sim::Pc pc;
  std::string error;
  EXPECT_TRUE(sim::BuildMachine(pc, description, &error)) << error;
  return pc;
}

TEST(A20Gate, WrapsAtOneMegabyteWhenOff) {
  sim::Pc pc = Machine("");
  EXPECT_FALSE(sim::A20Line(pc));
  EXPECT_EQ(sim::PhysicalAddress(pc, 0xFFFF, 0x0010), 0x000000u);
  EXPECT_EQ(sim::PhysicalAddress(pc, 0xFFFF, 0xFFFF), 0x00FFEFu);
  EXPECT_EQ(sim::PhysicalAddress(pc, 0xF000, 0xFFFF), 0x0FFFFFu);
  EXPECT_EQ(sim::ReadByte(pc, 0xFFFF, 0x0013), pc.memory[3]);
}

TEST(A20Gate, EitherInputEnablesIt) {
  struct Case {
    const char* machine;
    bool on;
  } cases[] = {
      {"", false},
      {"--a20=on", true},
      {"--kbc-out=DF", true},
      {"--port92=02", true},
      {"--port92=FD", false},
      {"--port92=absent --port92-value=02", false},  // an absent port drives nothing
      {"--port92=readonly --port92-value=02", true},
      {"--a20=on --port92=absent", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    EXPECT_EQ(sim::A20Line(pc), c.on);
    EXPECT_EQ(sim::PhysicalAddress(pc, 0xFFFF, 0x0010), c.on ? 0x100000u : 0u);
  }
}

// The devices drive the gate's two inputs; the line and the memory behind
// it follow the OR of the two at every write.
TEST(A20Gate, LineFollowsTheOrOfTheInputs) {
  sim::Pc pc = Machine("");
  struct Step {
    uint16_t port;
    uint8_t value;
    bool kbc_input, port92_input, line;
  } steps[] = {
      {0x92, 0x02, false, true, true},   // port 92h turns it on
      {0x92, 0x02, false, true, true},   // again: no change
      {0x64, 0xD1, false, true, true},   // the 8042 command alone drives nothing
      {0x60, 0xDF, true, true, true},    // the 8042 too: still on
      {0x92, 0x00, true, false, true},   // port 92h lets go, the 8042 holds it
      {0x64, 0xD1, true, false, true},
      {0x60, 0xDD, false, false, false},  // both off: the line falls
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(sim::PortAccessText({true, step.port, step.value}));
    sim::WritePort(pc, step.port, step.value);
    EXPECT_EQ(pc.board.kbc_a20, step.kbc_input);
    EXPECT_EQ(pc.board.port92_a20, step.port92_input);
    EXPECT_EQ(sim::A20Line(pc), step.line);
    EXPECT_EQ(sim::MemoryA20(pc), step.line);
  }
  EXPECT_TRUE(pc.board.resets.empty());
}

// D0h's answer, the 8042's output port as it reads it back.
uint8_t ReadKbcOutputPort(sim::Pc& pc) {
  sim::WritePort(pc, 0x64, 0xD0);
  return sim::ReadPort(pc, 0x60);
}

// The four wirings of the gate, over one sequence of writes: an OR; the
// last write of either device (each write counts, its bit changed or not),
// each device reading back its own bit; one latch that both read back; no
// gate, two plain latches and the line always on.
TEST(A20Gate, WiringsFollowTheirInputs) {
  struct Step {
    uint16_t port;
    uint8_t value;
    // Per wiring (or, last-write, one-latch, none): the line, port 92h, D0h.
    bool line[4];
    uint8_t port92[4];
    uint8_t kbc[4];
  } steps[] = {
      {0x92, 0x02, {true, true, true, true}, {0x02, 0x02, 0x02, 0x02}, {0xDD, 0xDD, 0xDF, 0xDD}},
      // The 8042 writes its bit clear, as it already was.
      {0x60, 0xDD, {true, false, false, true}, {0x02, 0x02, 0x00, 0x02}, {0xDD, 0xDD, 0xDD, 0xDD}},
      // Port 92h writes its bit set, as it already was: the line comes back.
      {0x92, 0x02, {true, true, true, true}, {0x02, 0x02, 0x02, 0x02}, {0xDD, 0xDD, 0xDF, 0xDD}},
      {0x60, 0xDF, {true, true, true, true}, {0x02, 0x02, 0x02, 0x02}, {0xDF, 0xDF, 0xDF, 0xDF}},
      {0x92, 0x00, {true, false, false, true}, {0x00, 0x00, 0x00, 0x00}, {0xDF, 0xDF, 0xDD, 0xDF}},
      {0x92, 0xC8, {true, false, false, true}, {0xC8, 0xC8, 0xC8, 0xC8}, {0xDF, 0xDF, 0xDD, 0xDF}},
      // Both bits clear: only a board without a gate keeps the line.
      {0x60, 0xDD, {false, false, false, true}, {0xC8, 0xC8, 0xC8, 0xC8}, {0xDD, 0xDD, 0xDD, 0xDD}},
  };
  const char* wirings[] = {"or", "last-write", "one-latch", "none"};
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(wirings[w]);
    sim::Pc pc = Machine(std::string("--a20-gates=") + wirings[w]);
    for (const Step& step : steps) {
      SCOPED_TRACE(sim::PortAccessText({true, step.port, step.value}));
      if (step.port == 0x60) sim::WritePort(pc, 0x64, 0xD1);
      sim::WritePort(pc, step.port, step.value);
      EXPECT_EQ(sim::A20Line(pc), step.line[w]);
      EXPECT_EQ(sim::PhysicalAddress(pc, 0xFFFF, 0x0010), step.line[w] ? 0x100000u : 0u);
      EXPECT_EQ(sim::ReadPort(pc, 0x92), step.port92[w]);
      EXPECT_EQ(ReadKbcOutputPort(pc), step.kbc[w]);
    }
    EXPECT_TRUE(pc.board.resets.empty());
  }
}

// At power-on every wiring starts with the OR of what the description set;
// a one-latch board reads that line back through both devices, and a port
// 92h that is absent or read-only keeps its own byte.
TEST(A20Gate, WiringsAtPowerOn) {
  struct Case {
    const char* machine;
    bool line;
    uint8_t port92, kbc;
  } cases[] = {
      {"--a20-gates=last-write --a20=on", true, 0x00, 0xDF},
      {"--a20-gates=last-write --port92=02", true, 0x02, 0xDD},
      {"--a20-gates=one-latch --a20=on", true, 0x02, 0xDF},
      {"--a20-gates=one-latch --port92=02", true, 0x02, 0xDF},
      {"--a20-gates=one-latch --port92=C8", false, 0xC8, 0xDD},
      {"--a20-gates=one-latch --a20=on --port92=absent", true, 0xFF, 0xDF},
      {"--a20-gates=one-latch --a20=on --port92=readonly --port92-value=00", true, 0x00, 0xDF},
      // No gate: on from power-on with both bits clear, as v86 starts (output port 00h).
      {"--a20-gates=none", true, 0x00, 0xDD},
      {"--a20-gates=none --kbc-out=00", true, 0x00, 0x00},
      {"--a20-gates=none --a20=off --port92=C8", true, 0xC8, 0xDD},
      // Locked (DOSBox-X's a20=on, a20=off): the line as named, read back by both.
      {"--a20-gates=locked-on", true, 0x02, 0xDF},
      {"--a20-gates=locked-off --a20=on --port92=02", false, 0x00, 0xDD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    EXPECT_EQ(sim::A20Line(pc), c.line);
    EXPECT_EQ(sim::ReadPort(pc, 0x92), c.port92);
    EXPECT_EQ(ReadKbcOutputPort(pc), c.kbc);
  }
  // On a one-latch board a port 92h that is not there switches nothing.
  sim::Pc pc = Machine("--a20-gates=one-latch --port92=absent");
  sim::WritePort(pc, 0x92, 0x02);
  EXPECT_FALSE(sim::A20Line(pc));
  EXPECT_EQ(ReadKbcOutputPort(pc), 0xDD);
}

// A gate that settles slowly: the devices see the gate at once, memory
// only after N wrap tests (reads that begin at 0000:0000) have still seen
// the old state. A
// gate that goes back before then never moves the memory.
TEST(A20Gate, MemoryFollowsASlowGateAfterItsWrapTests) {
  struct Case {
    uint32_t settle;
    std::vector<bool> memory;  // after the write, then after each wrap test
  } cases[] = {
      {0, {true, true, true}},
      {1, {false, false, true, true}},
      {3, {false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("settle " + std::to_string(c.settle));
    sim::Pc pc = Machine("--a20-settle=" + std::to_string(c.settle));
    sim::WritePort(pc, 0x92, 0x02);
    EXPECT_TRUE(sim::A20Line(pc));
    std::vector<bool> memory = {sim::MemoryA20(pc)};
    for (size_t test = 1; test < c.memory.size(); ++test) {
      sim::NoteWrapTestRead(pc.board);
      memory.push_back(sim::MemoryA20(pc));
    }
    EXPECT_EQ(memory, c.memory);
    EXPECT_EQ(sim::PhysicalAddress(pc, 0xFFFF, 0x0010), 0x100000u);
  }
  sim::Pc pc = Machine("--a20-settle=2");
  sim::WritePort(pc, 0x92, 0x02);
  sim::NoteWrapTestRead(pc.board);
  EXPECT_FALSE(sim::MemoryA20(pc));
  sim::WritePort(pc, 0x92, 0x00);  // back before memory followed
  for (int test = 0; test < 4; ++test) {
    sim::NoteWrapTestRead(pc.board);
    EXPECT_FALSE(sim::MemoryA20(pc));
  }
}

// The rules of a program's load, which the host build's memory services
// and the rig's memory hook both follow: only a load that begins at
// 0000:0000 is a wrap-test step, any load touching the tick count costs
// one tick read, and any other load its bytes.
TEST(A20Gate, ProgramLoadsStepASlowGateAndCostTheirTime) {
  struct Case {
    uint32_t linear, bytes;
    bool wrap_step;
    uint64_t ns;  // with memory_byte_ns 20, tick_read_ns 100
  } cases[] = {
      {0x00000, 1, true, 20},       // 0000:0000, the wrap test's first byte
      {0x00000, 4, true, 80},       // the same as one 32-bit load
      {0x00001, 1, false, 20},      // the next byte
      {0x100000, 1, false, 20},     // FFFF:0010, the high copy
      {0x0046C, 4, false, 100},     // the tick count, one load
      {0x0046A, 4, false, 100},     // a load that overlaps it
      {0x0046F, 1, false, 100},     // its last byte
      {0x00468, 4, false, 80},      // the four bytes just below it
      {0x00470, 1, false, 20},      // the midnight flag after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("linear " + std::to_string(c.linear) + ", " + std::to_string(c.bytes) +
                 " bytes");
    sim::Pc pc = Machine("--a20-settle=1");
    sim::WritePort(pc, 0x92, 0x02);
    uint64_t before = pc.clock.now_ns;
    sim::ProgramMemoryRead(pc, c.linear, c.bytes);
    EXPECT_EQ(pc.clock.now_ns - before, c.ns);
    sim::ProgramMemoryRead(pc, c.linear, c.bytes);
    // A gate of one wrap test has followed after the second step.
    EXPECT_EQ(sim::MemoryA20(pc), c.wrap_step);
  }
}

TEST(A20Gate, DefaultMemoryDiffersAcrossTheWrap) {
  sim::Pc pc = Machine("--a20=on");
  int differing = 0;
  for (uint16_t i = 0; i < 256; ++i) {
    differing += sim::ReadByte(pc, 0, i) != sim::ReadByte(pc, 0xFFFF, uint16_t(0x10 + i));
  }
  EXPECT_GT(differing, 200);
}

struct PortCase {
  const char* machine;
  uint8_t written;
  uint8_t read_back;
};

// An 8086 has 20 address lines: FFFF:0010 is 0000:0000 with the gate on.
TEST(A20Gate, AnEightySixWrapsWhateverTheGate) {
  sim::Pc pc = Machine("--cpu=8086 --a20=on --port92=02");
  EXPECT_TRUE(sim::A20Line(pc));
  EXPECT_FALSE(sim::MemoryA20(pc));
  EXPECT_EQ(sim::PhysicalAddress(pc, 0xFFFF, 0x0010), 0x000000u);
  EXPECT_TRUE(sim::MemoryA20(Machine("--cpu=286 --a20=on")));
}

// No 8042 (a PC/XT): ports 60h and 64h read FFh, a D1h sequence changes
// nothing, and the output port drives no A20 gate.
TEST(Kbc, AbsentReadsFFAndTakesNothing) {
  sim::Pc pc = Machine("--kbc=absent --a20=on");
  EXPECT_FALSE(sim::A20Line(pc));
  EXPECT_EQ(sim::ReadPort(pc, 0x64), 0xFF);
  EXPECT_EQ(sim::ReadPort(pc, 0x60), 0xFF);
  uint8_t output_port = pc.kbc.output_port;
  sim::WritePort(pc, 0x64, 0xD1);
  sim::WritePort(pc, 0x60, 0xDF);
  sim::WritePort(pc, 0x64, 0xD0);
  EXPECT_EQ(sim::ReadPort(pc, 0x64), 0xFF);
  EXPECT_EQ(sim::ReadPort(pc, 0x60), 0xFF);
  EXPECT_EQ(pc.kbc.output_port, output_port);
  EXPECT_FALSE(sim::A20Line(pc));
}

// What tells the processors apart: FLAGS bits 12-15 after POPF, and the
// PE bit of the machine status word (a V86 task, or under a V86 manager).
TEST(Processor, FlagsAndMachineStatusWord) {
  struct Case {
    const char* machine;
    uint16_t after_0000;
    uint16_t after_f000;
    bool pe;
  };
  const Case cases[] = {
      {"--cpu=8086", 0xF000, 0xF000, false},
      {"--cpu=286", 0x0000, 0x0000, false},
      {"", 0x0000, 0xF000, false},
      {"--cpu-v86=yes", 0x0000, 0x0000, true},
      {"--v86-manager=jemm386", 0x0000, 0x0000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    sim::Processor seen = sim::ProcessorSeen(pc);
    EXPECT_EQ(sim::PushedFlags(seen, 0x0000) & 0xF000, c.after_0000);
    EXPECT_EQ(sim::PushedFlags(seen, 0xF000) & 0xF000, c.after_f000);
    EXPECT_EQ((sim::MachineStatusWord(seen) & 1) != 0, c.pe);
  }
}

TEST(Port92, ModesOfThePort) {
  PortCase cases[] = {
      {"", 0x02, 0x02},
      {"--port92=C8", 0xCA, 0xCA},
      {"--port92=absent", 0x02, 0xFF},
      {"--port92=readonly --port92-value=40", 0x02, 0x40},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    sim::WritePort(pc, 0x92, c.written);
    EXPECT_EQ(sim::ReadPort(pc, 0x92), c.read_back);
    ASSERT_EQ(pc.trace.size(), 2u);
    EXPECT_TRUE(pc.trace[0].write);
    EXPECT_EQ(pc.trace[0].value, c.written);
    EXPECT_FALSE(pc.trace[1].write);
  }
}

// Bit 0 pulls the board's reset line; the device itself goes on (the write
// took effect), and the processor side stops at the line.
TEST(Port92, WritingBitZeroPullsTheResetLine) {
  sim::Pc pc = Machine("");
  sim::WritePort(pc, 0x92, 0x03);
  EXPECT_EQ(pc.port92.value, 0x03);
  EXPECT_TRUE(sim::A20Line(pc));
  ASSERT_EQ(pc.board.resets, std::vector<std::string>{"port 92h bit 0"});
  EXPECT_THROW(sim::StopIfReset(pc), sim::Fault);
  // An absent port decodes nothing, so nothing resets.
  sim::Pc absent = Machine("--port92=absent");
  sim::WritePort(absent, 0x92, 0xFF);
  EXPECT_TRUE(absent.board.resets.empty());
  EXPECT_NO_THROW(sim::StopIfReset(absent));
}

// A program that pulls the reset line runs no further: the run ends with
// the reset as its fault, right after the write.
TEST(Port92, ResetEndsTheRunAfterTheWrite) {
  sim::Pc pc = Machine("");
  sim::RunResult result = sim::RunProgram(pc, [] {
    PortOut(0x92, 0x01);
    PortOut(0x92, 0x02);  // never made
  });
  EXPECT_EQ(result.fault, "processor reset by port 92h bit 0");
  ASSERT_EQ(pc.trace.size(), 1u);
  EXPECT_EQ(sim::PortAccessText(pc.trace[0]), "out 92h=01h");
}

TEST(Clock, CountsTicksWhileInterruptsAreOn) {
  sim::Pc pc = Machine("--start-tick=1000");
  EXPECT_EQ(sim::TickCount(pc), 1000u);
  sim::AdvanceTime(pc, sim::kTickPeriodNs - 1);
  EXPECT_EQ(sim::TickCount(pc), 1000u);
  sim::AdvanceTime(pc, 1);
  EXPECT_EQ(sim::TickCount(pc), 1001u);
  sim::AdvanceTime(pc, 10 * sim::kTickPeriodNs);
  EXPECT_EQ(sim::TickCount(pc), 1011u);
}

TEST(Clock, OneRequestWaitsWhileInterruptsAreOff) {
  sim::Pc pc = Machine("");
  sim::SetInterruptFlag(pc, false);
  sim::AdvanceTime(pc, 3 * sim::kTickPeriodNs);
  EXPECT_EQ(sim::TickCount(pc), 0u);
  EXPECT_TRUE(pc.clock.irq0_pending);
  sim::SetInterruptFlag(pc, true);
  EXPECT_EQ(sim::TickCount(pc), 1u);  // the 8259 kept one request, not three
  EXPECT_FALSE(pc.clock.irq0_pending);
}

TEST(Clock, RestartsAtMidnight) {
  sim::Pc pc = Machine("--start-tick=1573039");  // the last tick of the day
  sim::AdvanceTime(pc, sim::kTickPeriodNs);
  EXPECT_EQ(sim::TickCount(pc), 0u);
  EXPECT_EQ(pc.memory[sim::kMidnightFlagAddress], 1);
}

TEST(Clock, HaltWaitsForTheNextTick) {
  sim::Pc pc = Machine("");
  sim::AdvanceTime(pc, 1000);
  sim::Halt(pc);
  EXPECT_EQ(sim::TickCount(pc), 1u);
  EXPECT_EQ(pc.clock.now_ns, sim::kTickPeriodNs);
  sim::Halt(pc);
  EXPECT_EQ(sim::TickCount(pc), 2u);
}

TEST(Clock, HaltWithInterruptsOffNeverEnds) {
  sim::Pc pc = Machine("");
  sim::SetInterruptFlag(pc, false);
  EXPECT_THROW(sim::Halt(pc), sim::Fault);
}

TEST(Description, RefusesWhatItDoesNotKnow) {
  const std::vector<std::string> bad = {"--port92=maybe", "--port92=100", "--a20=yes", "--start-tick=1573040",
                       "--stdout=fail:0", "--stdout=fail:x", "--frobnicate", "--kbc-out=",
                       "port92=absent", "--a20-gates=xor", "--a20-gates=OR"};
  ExpectRefused(bad);
}

TEST(Description, AcceptsDosStyleHex) {
  sim::Pc pc = Machine("--port92=C8h --kbc-out=0xdf");
  EXPECT_EQ(pc.port92.value, 0xC8);
  EXPECT_EQ(pc.kbc.output_port, 0xDF);
}

// The numbers of the option text: hex with or without its marks, decimal
// digits only, nothing above the field's range.
TEST(Description, NumberForms) {
  struct Case {
    const char* text;
    bool hex;
    uint64_t max;
    bool accepted;
    uint64_t value;
  } cases[] = {
      {"C8", true, 0xFF, true, 0xC8},      {"c8h", true, 0xFF, true, 0xC8},
      {"0xC8", true, 0xFF, true, 0xC8},    {"0XC8H", true, 0xFF, true, 0xC8},
      {"0FE1", true, 0xFFFF, true, 0xFE1}, {"00000000FF", true, 0xFF, true, 0xFF},
      {"100", true, 0xFF, false, 0},       {"", true, 0xFF, false, 0},
      {"h", true, 0xFF, false, 0},         {"0x", true, 0xFF, false, 0},
      {"+5", true, 0xFF, false, 0},        {"-1", true, 0xFFFF, false, 0},
      {" 5", true, 0xFF, false, 0},        {"5 ", true, 0xFF, false, 0},
      {"G0", true, 0xFF, false, 0},        {"0x0x5", true, 0xFF, false, 0},
      {"FFFFFFFFFFFFFFFF", true, UINT64_MAX, true, UINT64_MAX},
      {"10000000000000000", true, UINT64_MAX, false, 0},
      {"1573039", false, 1573039, true, 1573039},
      {"1573040", false, 1573039, false, 0},
      {"010", false, 0xFFFF, true, 10},    {"0x10", false, 0xFFFF, false, 0},
      {"10h", false, 0xFFFF, false, 0},    {"", false, 0xFFFF, false, 0},
      {"18446744073709551615", false, UINT64_MAX, true, UINT64_MAX},
      {"18446744073709551616", false, UINT64_MAX, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hex ? "hex " : "decimal ") + "\"" + c.text + "\"");
    uint64_t value = 12345;
    bool accepted = c.hex ? sim::ParseHex(c.text, c.max, &value)
                          : sim::ParseDecimal(c.text, c.max, &value);
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(value, c.accepted ? c.value : 12345u);
  }
}

TEST(Run, FaultEndsTheRunAndIsReported) {
  sim::Pc pc = Machine("");
  sim::RunResult result = sim::RunProgram(pc, [] { HaltUntilInterrupt(); InterruptsOff(); HaltUntilInterrupt(); });
  EXPECT_EQ(result.fault, "halt with interrupts off");
  EXPECT_FALSE(result.interrupts_on_at_exit);
}

}  // namespace

// A locked gate takes every write and moves nothing; both devices read the
// line. A memory that never wraps reaches above 1 MB while the gate, which
// the devices, the driver and the BIOS see, switches.
TEST(A20Gate, LockedGatesAndAMemoryThatNeverWraps) {
  for (const char* locked : {"--a20-gates=locked-on", "--a20-gates=locked-off"}) {
    SCOPED_TRACE(locked);
    sim::Pc pc = Machine(locked);
    bool line = sim::A20Line(pc);
    sim::WritePort(pc, 0x92, line ? 0x00 : 0x02);
    sim::WritePort(pc, 0x64, 0xD1);
    sim::WritePort(pc, 0x60, line ? 0xDD : 0xDF);
    EXPECT_EQ(sim::A20Line(pc), line);
    EXPECT_EQ(sim::PhysicalAddress(pc, 0xFFFF, 0x0010), line ? 0x100000u : 0u);
    EXPECT_EQ(sim::ReadPort(pc, 0x92) & 0x02, line ? 0x02 : 0x00);
    EXPECT_EQ(ReadKbcOutputPort(pc) & 0x02, line ? 0x02 : 0x00);
  }
  sim::Pc pc = Machine("--a20-gates=one-latch --a20-wrap=never");
  EXPECT_FALSE(sim::A20Line(pc));
  EXPECT_EQ(sim::PhysicalAddress(pc, 0xFFFF, 0x0010), 0x100000u);
  sim::WritePort(pc, 0x92, 0x02);
  EXPECT_TRUE(sim::A20Line(pc));
  EXPECT_EQ(ReadKbcOutputPort(pc) & 0x02, 0x02);
  sim::WritePort(pc, 0x92, 0x00);
  EXPECT_FALSE(sim::A20Line(pc));
  EXPECT_EQ(sim::PhysicalAddress(pc, 0xFFFF, 0x0010), 0x100000u);
}
