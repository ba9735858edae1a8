// The three A20 probes over the simulated PC: their answers, what they read
// and leave untouched, and the interrupt flag around them.
#include <gtest/gtest.h>

#include "kbc_util.h"
#include "probes.h"
#include "machine.h"

namespace {

using kbc_test::Build;
using kbc_test::ReadSequence;
using kbc_test::RunOn;
using kbc_test::Traffic;

constexpr uint32_t kHigh = 0x100000;  // FFFF:0010 with A20 on

// What lies at physical 100000h before the probe looks.
enum class HighArea {
  AsBooted,       // a pattern nothing like the vector table
  CopyOfLow,      // byte for byte the 256 bytes at 000000h
  LastDiffers,    // the copy, but index 255 differs
  FirstDiffers,   // the copy, but index 0 differs
};

struct RealCase {
  const char* name;
  const char* machine;
  HighArea high;
  bool enabled;
};

void Prepare(sim::Pc& pc, HighArea high) {
  if (high == HighArea::AsBooted) return;
  for (uint32_t i = 0; i < 256; ++i) pc.memory[kHigh + i] = pc.memory[i];
  if (high == HighArea::LastDiffers) pc.memory[kHigh + 255] ^= 0x01;
  if (high == HighArea::FirstDiffers) pc.memory[kHigh] ^= 0x80;
}

class RealA20 : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealA20, ComparesTheAreasAcrossTheWrap) {
  const RealCase& c = GetParam();
  for (bool interrupts_before : {true, false}) {
    SCOPED_TRACE(interrupts_before ? "called with interrupts on" : "called with interrupts off");
    sim::Pc pc;
    Build(pc, c.machine);
    Prepare(pc, c.high);
    pc.interrupts_enabled = interrupts_before;
    const std::vector<uint8_t> memory_before = pc.memory;
    bool enabled = !c.enabled;
    sim::RunResult run = RunOn(pc, [&] { enabled = RealA20Enabled(); });
    EXPECT_EQ(run.fault, "");
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_TRUE(pc.interrupts_enabled);
    // Only reads: no byte of memory, no port, no gate changes.
    EXPECT_TRUE(pc.memory == memory_before);
    EXPECT_TRUE(pc.trace.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Memory, RealA20,
    ::testing::Values(
        RealCase{"Off", "", HighArea::AsBooted, false},
        // With the line off FFFF:0010 is 0000:0000, whatever lies above 1 MB.
        RealCase{"OffLastDiffers", "", HighArea::LastDiffers, false},
        RealCase{"OnThrough8042", "--a20=on", HighArea::AsBooted, true},
        RealCase{"OnThroughPort92", "--port92=02", HighArea::AsBooted, true},
        RealCase{"OnLastByteDiffers", "--a20=on", HighArea::LastDiffers, true},
        RealCase{"OnFirstByteDiffers", "--a20=on", HighArea::FirstDiffers, true},
        // The probe writes nothing to make the test conclusive: areas that
        // happen to be equal read as disabled.
        RealCase{"OnButCoincidence", "--a20=on", HighArea::CopyOfLow, false}),
    [](const ::testing::TestParamInfo<RealCase>& row) { return row.param.name; });

// The two copies are taken with interrupts off: while they take ten timer
// periods, the timer is served once, when interrupts come back on, instead
// of ten times.
TEST(RealA20Interrupts, OffForTheTwoCopies) {
  sim::Pc pc;
  Build(pc, "--a20=on");
  pc.costs.memory_byte_ns = sim::kTickPeriodNs / 50;  // 512 bytes: about 10 ticks
  bool enabled = false;
  RunOn(pc, [&] { enabled = RealA20Enabled(); });
  EXPECT_TRUE(enabled);
  EXPECT_GT(pc.clock.now_ns, 9 * sim::kTickPeriodNs);
  EXPECT_EQ(sim::TickCount(pc), 1u);
  EXPECT_TRUE(pc.interrupts_enabled);
}

struct PortCase {
  const char* machine;
  bool enabled;
  const char* access;
};

TEST(Ps2A20, BitOneOfPort92) {
  PortCase cases[] = {
      {"--port92=FF", true, "in 92h=FFh"},
      {"--port92=FD", false, "in 92h=FDh"},
      {"--port92=02", true, "in 92h=02h"},
      {"", false, "in 92h=00h"},
      // No port 92h: the bus floats high, and bit 1 reads as enabled.
      {"--port92=absent", true, "in 92h=FFh"},
  };
  for (const PortCase& c : cases) {
    for (bool interrupts_before : {true, false}) {
      SCOPED_TRACE(std::string(c.machine) + (interrupts_before ? " on" : " off"));
      sim::Pc pc;
      Build(pc, c.machine);
      pc.interrupts_enabled = interrupts_before;
      const sim::Port92 port_before = pc.port92;
      bool enabled = !c.enabled;
      RunOn(pc, [&] { enabled = Ps2A20Enabled(); });
      EXPECT_EQ(enabled, c.enabled);
      EXPECT_EQ(Traffic(pc.trace), std::vector<std::string>{c.access});
      EXPECT_EQ(pc.port92.value, port_before.value);
      // Not touched, either way.
      EXPECT_EQ(pc.interrupts_enabled, interrupts_before);
    }
  }
}

TEST(AtA20, BitOneOfTheOutputPort) {
  struct Case {
    const char* machine;
    uint8_t output_port;
    bool enabled;
  } cases[] = {
      {"--kbc-out=DF", 0xDF, true},
      {"--kbc-out=DD", 0xDD, false},
      {"--kbc-out=02", 0x02, true},
      {"--kbc-out=FD", 0xFD, false},
  };
  for (const Case& c : cases) {
    for (bool interrupts_before : {true, false}) {
      SCOPED_TRACE(std::string(c.machine) + (interrupts_before ? " on" : " off"));
      sim::Pc pc;
      Build(pc, c.machine);
      pc.interrupts_enabled = interrupts_before;
      bool enabled = !c.enabled;
      sim::RunResult run = RunOn(pc, [&] { enabled = AtA20Enabled(); });
      EXPECT_EQ(run.fault, "");
      EXPECT_EQ(enabled, c.enabled);
      EXPECT_EQ(Traffic(pc.trace), ReadSequence(c.output_port).lines());
      EXPECT_EQ(pc.kbc.output_port, c.output_port);
      EXPECT_EQ(pc.kbc.command_byte, 0x47);
      EXPECT_TRUE(pc.interrupts_enabled);
    }
  }
}

// Interrupts stay off for the whole controller sequence: on a controller
// whose every wait runs out the sequence lasts several timer periods, and
// the timer is served once, at the end.
TEST(AtA20, InterruptsOffForTheWholeSequence) {
  sim::Pc pc;
  Build(pc, "--kbc=stuck-input");
  bool enabled = true;
  RunOn(pc, [&] { enabled = AtA20Enabled(); });
  EXPECT_FALSE(enabled);  // no answer: port 60h still holds 00h
  EXPECT_GT(pc.clock.now_ns, 5 * sim::kTickPeriodNs);
  EXPECT_EQ(sim::TickCount(pc), 1u);
  EXPECT_TRUE(pc.interrupts_enabled);
}

}  // namespace
