// The simulated XMS driver on its own: the multiplex interrupt, the entry
// functions, how its local enables and disables move the line, scripted
// answers, flags, cost and the machine-description options.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "description.h"
#include "harness.h"
#include "pc.h"
#include "run_output.h"
#include "xms_host.h"

namespace {

sim::Pc Machine(const std::string& description) {
  sim::Pc pc;
  std::string error;
  EXPECT_TRUE(sim::BuildMachine(pc, description, &error)) << error;
  return pc;
}

RegisterPack Multiplex(sim::Pc& pc, uint16_t ax, uint32_t fill = 0) {
  RegisterPack pack;
  pack.EAX = pack.EBX = pack.ECX = pack.EDX = fill;
  pack.EBP = pack.ESI = pack.EDI = fill;
  pack.EFLAGS = kFlagInterrupt;
  pack.DS = pack.ES = uint16_t(fill);
  pack.AX = ax;
  sim::SoftwareInterrupt(pc, 0x2F, pack);
  return pack;
}

RegisterPack Call(sim::Pc& pc, uint8_t function, uint8_t bl = 0x5A) {
  RegisterPack pack = {};
  pack.AH = function;
  pack.BL = bl;
  pack.EFLAGS = 0x0202;
  sim::FarCall(pc, pc.xms.entry, pack);
  return pack;
}

TEST(XmsDriver, InstallationCheck) {
  struct Case {
    const char* machine;
    uint16_t ax_in;
    uint16_t ax_out;
  } cases[] = {
      {"", 0x4300, 0x4380},
      {"--xms=absent", 0x4300, 0x4300},
      {"--xms-check-al=81", 0x4300, 0x4381},
      {"--xms-check-al=FF", 0x4300, 0x43FF},
      {"--xms-check-al=00", 0x4300, 0x4300},
      {"--xms-check-ah=00", 0x4300, 0x0080},
      {"--xms-check-ah=FF --xms-check-al=80h", 0x4300, 0xFF80},
      {"--xms-check-bx=0000", 0x4300, 0x4380},
      // Other multiplex functions pass through DOS unchanged.
      {"", 0x4301, 0x4301},
      {"", 0x1600, 0x1600},
      {"", 0x4400, 0x4400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " AX=" + std::to_string(c.ax_in));
    sim::Pc pc = Machine(c.machine);
    RegisterPack pack = Multiplex(pc, c.ax_in, 0x12345678);
    EXPECT_EQ(pack.AX, c.ax_out);
    EXPECT_EQ(pack.EBX, std::string(c.machine) == "--xms-check-bx=0000" ? 0x12340000u
                                                                        : 0x12345678u);
    EXPECT_EQ(pack.ES, 0x5678);
    EXPECT_EQ(pc.xms.multiplex_calls, 1u);
  }
}

TEST(XmsDriver, EntryAddressInEsBx) {
  struct Case {
    const char* machine;
    uint16_t es, bx;
  } cases[] = {
      {"", 0x0FE1, 0x0010},
      {"--xms-entry=C83F:0010", 0xC83F, 0x0010},
      {"--xms-entry=0000:0000", 0x0000, 0x0000},
      {"--xms-entry=FFFFh:0x1234", 0xFFFF, 0x1234},
      // Without a driver nobody answers: ES and BX stay as loaded.
      {"--xms=absent", 0xAAAA, 0xAAAA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    RegisterPack pack = Multiplex(pc, 0x4310, 0xAAAAAAAA);
    EXPECT_EQ(pack.ES, c.es);
    EXPECT_EQ(pack.BX, c.bx);
    EXPECT_EQ(pack.EBX >> 16, 0xAAAAu);
    EXPECT_EQ(pack.AX, 0x4310);
  }
}

TEST(XmsDriver, VersionFunction) {
  struct Case {
    const char* machine;
    uint16_t ax, bx, dx;
  } cases[] = {
      {"", 0x0300, 0x035F, 0x0001},
      {"--xms-version=030A --xms-revision=0206 --hma=absent", 0x030A, 0x0206, 0x0000},
      {"--hma=0101", 0x0300, 0x035F, 0x0101},
      {"--hma=absent --hma=present", 0x0300, 0x035F, 0x0001},
      {"--xms-version=0200h --hma=FFFF", 0x0200, 0x035F, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    RegisterPack pack = Call(pc, 0x00);
    EXPECT_EQ(pack.AX, c.ax);
    EXPECT_EQ(pack.BX, c.bx);
    EXPECT_EQ(pack.DX, c.dx);
    EXPECT_EQ(pc.xms.calls[0x00], 1u);
  }
}

struct Answer {
  uint16_t ax;
  uint8_t bl;
};

struct LineCase {
  const char* name;
  const char* machine;
  std::vector<uint8_t> functions;
  std::vector<Answer> answers;  // BL 5Ah: left as the caller loaded it
  bool line;
  uint8_t kbc_a20;     // 8042 output port bit 1 afterwards
  uint8_t port92_a20;  // port 92h bit 1 afterwards
  uint32_t local_enables;
};

class XmsDriverLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(XmsDriverLine, MovesTheLineAsItsGateDoes) {
  const LineCase& c = GetParam();
  sim::Pc pc = Machine(c.machine);
  ASSERT_EQ(c.functions.size(), c.answers.size());
  for (size_t i = 0; i < c.functions.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i + 1));
    RegisterPack pack = Call(pc, c.functions[i]);
    EXPECT_EQ(pack.AX, c.answers[i].ax);
    EXPECT_EQ(pack.BL, c.answers[i].bl);
  }
  EXPECT_EQ(sim::A20Line(pc), c.line);
  EXPECT_EQ(pc.kbc.output_port & 0x02, c.kbc_a20);
  EXPECT_EQ(pc.port92.value & 0x02, c.port92_a20);
  EXPECT_EQ(pc.xms.local_enables, c.local_enables);
  EXPECT_TRUE(pc.board.resets.empty());
  // The driver's own port I/O is not the program's: the program's trace
  // stays empty.
  EXPECT_TRUE(pc.trace.empty());
}

const Answer kOk = {0x0001, 0x5A};
const Answer kOn = {0x0001, 0x00};
const Answer kOff = {0x0000, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Gates, XmsDriverLine,
    ::testing::Values(
        LineCase{"KbcEnable", "", {0x05, 0x07}, {kOk, kOn}, true, 0x02, 0x00, 1},
        LineCase{"KbcEnableDisable", "", {0x05, 0x06, 0x07}, {kOk, kOk, kOff}, false, 0, 0, 0},
        // Two local enables need two local disables.
        LineCase{"CountedEnables", "", {0x05, 0x05, 0x06, 0x07}, {kOk, kOk, kOk, kOn},
                 true, 0x02, 0x00, 1},
        LineCase{"CountedBackToZero", "", {0x05, 0x05, 0x06, 0x06, 0x07},
                 {kOk, kOk, kOk, kOk, kOff}, false, 0, 0, 0},
        LineCase{"Port92Enable", "--xms-gate=port92", {0x05, 0x07}, {kOk, kOn}, true, 0x00,
                 0x02, 1},
        LineCase{"Port92KeepsOtherBits", "--xms-gate=port92 --port92=C8", {0x05}, {kOk},
                 true, 0x00, 0x02, 1},
        // A port that does not take the write leaves the line off: A20 error.
        LineCase{"Port92Absent", "--xms-gate=port92 --port92=absent", {0x05, 0x07},
                 {{0x0000, 0x82}, kOff}, false, 0x00, 0x00, 0},
        LineCase{"Port92ReadOnly", "--xms-gate=port92 --port92=readonly", {0x05},
                 {{0x0000, 0x82}}, false, 0x00, 0x00, 0},
        // The BIOS left A20 on through the 8042: a disable with no enable
        // outstanding switches it off.
        LineCase{"DisableWhatTheBiosLeftOn", "--a20=on", {0x06, 0x07}, {kOk, kOff}, false, 0,
                 0, 0},
        // The line is held by port 92h, which this driver does not switch.
        LineCase{"StillEnabled", "--port92=02", {0x05, 0x06, 0x07},
                 {kOk, {0x0000, 0x94}, kOn}, true, 0x00, 0x02, 0},
        // A driver without a way to the gate claims success; the line stays.
        LineCase{"GateNone", "--xms-gate=none", {0x05, 0x07, 0x06}, {kOk, kOff, kOk}, false,
                 0, 0, 0},
        LineCase{"GateNoneLineOn", "--xms-gate=none --a20=on", {0x06, 0x07}, {kOk, kOn}, true,
                 0x02, 0, 0},
        // A driver that refuses a disable with no enable outstanding: 82h,
        // and the line as it was, whether off or held on by the BIOS.
        LineCase{"ZeroDisableFails", "--xms-disable-at-zero=fail", {0x06, 0x07},
                 {{0x0000, 0x82}, kOff}, false, 0, 0, 0},
        LineCase{"ZeroDisableFailsLineStaysOn", "--xms-disable-at-zero=fail --a20=on",
                 {0x06, 0x07}, {{0x0000, 0x82}, kOn}, true, 0x02, 0, 0},
        LineCase{"ZeroDisableFailsAfterTheCount", "--xms-disable-at-zero=fail",
                 {0x05, 0x06, 0x06, 0x07}, {kOk, kOk, {0x0000, 0x82}, kOff}, false, 0, 0, 0},
        LineCase{"ZeroDisableSwitchIsTheDefault", "--xms-disable-at-zero=fail "
                 "--xms-disable-at-zero=switch --a20=on", {0x06, 0x07}, {kOk, kOff}, false, 0,
                 0, 0},
        // Moving the gate at the first enable only: the count and the line
        // as with every enable moving it, when nothing else touches the gate.
        LineCase{"EnableGateFirstCounts", "--xms-enable-gate=first", {0x05, 0x05, 0x06, 0x07},
                 {kOk, kOk, kOk, kOn}, true, 0x02, 0x00, 1},
        LineCase{"EnableGateFirstBackToZero", "--xms-enable-gate=first",
                 {0x05, 0x05, 0x06, 0x06, 0x07}, {kOk, kOk, kOk, kOk, kOff}, false, 0, 0, 0},
        // The first enable still checks its work.
        LineCase{"EnableGateFirstChecksTheLine",
                 "--xms-enable-gate=first --xms-gate=port92 --port92=absent", {0x05, 0x07},
                 {{0x0000, 0x82}, kOff}, false, 0x00, 0x00, 0},
        // A driver that does not look at the line (DOSBox-X's, DOSBox's):
        // success where the line did not follow, whichever way.
        LineCase{"NoCheckStillEnabled", "--xms-check=none --port92=02", {0x05, 0x06, 0x07},
                 {kOk, kOk, kOn}, true, 0x00, 0x02, 0},
        LineCase{"NoCheckLineDoesNotCome", "--xms-check=none --xms-gate=port92 --port92=absent",
                 {0x05, 0x07}, {kOk, kOff}, false, 0x00, 0x00, 1},
        // Without a count (DOSBox 0.74's): one disable after two enables
        // switches the line off, and a disable at no count switches too.
        LineCase{"NoCountOneDisableSwitchesOff", "--xms-count=none",
                 {0x05, 0x05, 0x06, 0x07}, {kOk, kOk, kOk, kOff}, false, 0, 0, 0},
        LineCase{"NoCountIgnoresZeroDisableFail", "--xms-count=none --xms-disable-at-zero=fail "
                 "--a20=on", {0x06, 0x07}, {kOk, kOff}, false, 0, 0, 0},
        // On a locked gate the driver that does not look answers success.
        LineCase{"LockedOnNoCheck", "--a20-gates=locked-on --xms-check=none", {0x05, 0x06, 0x07},
                 {kOk, kOk, kOn}, true, 0, 0, 0},
        LineCase{"LockedOffChecked", "--a20-gates=locked-off", {0x05, 0x07},
                 {{0x0000, 0x82}, kOff}, false, 0x02, 0, 0},
        LineCase{"NotImplemented", "", {0x03, 0x04, 0x08, 0xFF},
                 {{0, 0x80}, {0, 0x80}, {0, 0x80}, {0, 0x80}}, false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<LineCase>& row) { return row.param.name; });

std::vector<std::string> DriverTraffic(const sim::Pc& pc) {
  std::vector<std::string> lines;
  for (const sim::DriverPortAccess& entry : pc.driver_trace) {
    lines.push_back(sim::PortAccessText(entry.access));
  }
  return lines;
}

// The driver switches the line by port I/O through the devices' own
// handlers, as a HIMEM-style driver's code does: command D1h and DFh or
// DDh to the 8042, each after its wait for the input buffer; or a read,
// change and write of port 92h with the fast reset bit written as 0. Its
// time is the call's cost, plus one bus cycle for every status read a busy
// 8042 makes it repeat.
struct DriverIoCase {
  const char* name;
  const char* machine;
  uint8_t function;
  std::vector<std::string> traffic;
  Answer answer;
  bool line;
  uint64_t extra_ns;  // beyond the call's cost
};

class XmsDriverIo : public ::testing::TestWithParam<DriverIoCase> {};

TEST_P(XmsDriverIo, SwitchesThroughThePortHandlers) {
  const DriverIoCase& c = GetParam();
  sim::Pc pc = Machine(c.machine);
  uint64_t start = pc.clock.now_ns;
  RegisterPack pack = Call(pc, c.function);
  EXPECT_EQ(pack.AX, c.answer.ax);
  EXPECT_EQ(pack.BL, c.answer.bl);
  EXPECT_EQ(sim::A20Line(pc), c.line);
  EXPECT_EQ(DriverTraffic(pc), c.traffic);
  EXPECT_EQ(pc.driver_port_accesses, c.traffic.size());
  EXPECT_EQ(pc.clock.now_ns - start, pc.xms.cost_ns + c.extra_ns);
  EXPECT_TRUE(pc.trace.empty());
  EXPECT_TRUE(pc.board.resets.empty());
}

const std::vector<std::string> kKbcEnable = {"in 64h=14h", "out 64h=D1h", "in 64h=1Ch",
                                             "out 60h=DFh", "in 64h=14h"};

INSTANTIATE_TEST_SUITE_P(
    Gates, XmsDriverIo,
    ::testing::Values(
        DriverIoCase{"KbcEnable", "", 0x05, kKbcEnable, kOk, true, 0},
        DriverIoCase{"KbcDisable", "--a20=on", 0x06,
                     {"in 64h=14h", "out 64h=D1h", "in 64h=1Ch", "out 60h=DDh", "in 64h=14h"},
                     kOk, false, 0},
        // The driver writes its own byte, not the other bits it found.
        DriverIoCase{"KbcOwnByte", "--kbc-out=FD", 0x05, kKbcEnable, kOk, true, 0},
        // Each byte is taken at the second status read: one more read per
        // byte, and the last wait sees the new byte taken.
        DriverIoCase{"KbcSlow", "--kbc=slow:2", 0x05,
                     {"in 64h=14h", "out 64h=D1h", "in 64h=1Eh", "in 64h=1Ch", "out 60h=DFh",
                      "in 64h=16h", "in 64h=14h"},
                     kOk, true, 2000},
        // A byte waiting in the output buffer is none of the driver's business.
        DriverIoCase{"KbcStaleByteStays", "--kbc-stale=9C", 0x05,
                     {"in 64h=15h", "out 64h=D1h", "in 64h=1Dh", "out 60h=DFh", "in 64h=15h"},
                     kOk, true, 0},
        DriverIoCase{"Port92Enable", "--xms-gate=port92 --port92=C8", 0x05,
                     {"in 92h=C8h", "out 92h=CAh"}, kOk, true, 0},
        // Bit 0 read as 1 is written back as 0: no reset.
        DriverIoCase{"Port92NeverResets", "--xms-gate=port92 --port92=01", 0x05,
                     {"in 92h=01h", "out 92h=02h"}, kOk, true, 0},
        DriverIoCase{"Port92Disable", "--xms-gate=port92 --port92=02", 0x06,
                     {"in 92h=02h", "out 92h=00h"}, kOk, false, 0},
        DriverIoCase{"Port92Absent", "--xms-gate=port92 --port92=absent", 0x05,
                     {"in 92h=FFh", "out 92h=FEh"}, {0x0000, 0x82}, false, 0},
        DriverIoCase{"GateNone", "--xms-gate=none", 0x05, {}, kOk, false, 0},
        DriverIoCase{"QueryTouchesNoPort", "--a20=on", 0x07, {}, kOn, true, 0},
        // A scripted answer is all the driver does for that call.
        DriverIoCase{"ScriptedTouchesNoPort", "--xms-script=05:0001:00", 0x05, {}, kOn, false,
                     0}),
    [](const ::testing::TestParamInfo<DriverIoCase>& row) { return row.param.name; });

// Another program switches the line off behind the driver (the 8042's D1h
// with DDh) while a local enable is outstanding. A driver that moves the
// gate at every enable switches it on again; one that moves it only at the
// first takes the enable as done, touches no port, and the line stays off.
TEST(XmsDriver, EnableAfterTheLineWasSwitchedOffBehindTheDriver) {
  struct Case {
    const char* machine;
    bool line;
    size_t driver_accesses;  // of the second enable
  } cases[] = {
      {"", true, 5},
      {"--xms-enable-gate=always", true, 5},
      {"--xms-enable-gate=first", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    ASSERT_EQ(Call(pc, 0x05).AX, 0x0001);
    sim::WritePort(pc, 0x64, 0xD1);
    sim::WritePort(pc, 0x60, 0xDD);
    ASSERT_FALSE(sim::A20Line(pc));
    uint64_t before = pc.driver_port_accesses;
    RegisterPack pack = Call(pc, 0x05);
    EXPECT_EQ(pack.AX, 0x0001);
    EXPECT_EQ(pc.driver_port_accesses - before, c.driver_accesses);
    EXPECT_EQ(sim::A20Line(pc), c.line);
    EXPECT_EQ(Call(pc, 0x07).AX, c.line ? 0x0001 : 0x0000);
    EXPECT_EQ(pc.xms.local_enables, 2u);
  }
}

// DOS loaded high: its local enable at the start, and at each INT 21h entry
// another one when the line is off. Its calls are not the program's.
TEST(XmsDriver, DosLoadedHighHoldsALocalEnable) {
  struct Case {
    const char* machine;
    bool line_at_start;
    uint32_t count_at_start;
  } cases[] = {
      {"", false, 0},
      {"--dos=low", false, 0},
      {"--dos=high", true, 1},
      {"--dos=high --xms-gate=port92", true, 1},
      // No driver, no DOS in the HMA; a driver that cannot switch still counts.
      {"--dos=high --xms=absent", false, 0},
      {"--dos=high --xms-gate=none", false, 1},
      // An 8042 that ignores D1h: DOS's enable fails and is not counted.
      {"--dos=high --kbc-d1=ignore", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    EXPECT_EQ(sim::A20Line(pc), c.line_at_start);
    EXPECT_EQ(pc.xms.local_enables, c.count_at_start);
    // The start came before any run: no time, no trace, no program call.
    EXPECT_EQ(pc.clock.now_ns, 0u);
    EXPECT_TRUE(pc.driver_trace.empty());
    EXPECT_EQ(pc.driver_port_accesses, 0u);
    EXPECT_TRUE(pc.xms.records.empty());
    EXPECT_EQ(pc.xms.calls[0x05], 0u);
  }
}

TEST(XmsDriver, DosLoadedHighEnablesAgainAtItsNextCall) {
  struct Case {
    const char* machine;
    bool line;              // after a port 92h disable and a DOS call
    uint32_t count;
  } cases[] = {
      {"--dos=high --xms-gate=port92", true, 2},
      // A driver that moves the gate at the first enable only: DOS's enable
      // counts, the line another program switched off stays off.
      {"--dos=high --xms-gate=port92 --xms-enable-gate=first", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    // The program's disable takes the count to 0: off until DOS's next call.
    EXPECT_EQ(Call(pc, 0x06).AX, 0x0001);
    EXPECT_FALSE(sim::A20Line(pc));
    sim::EnterDos(pc);
    EXPECT_TRUE(sim::A20Line(pc));
    EXPECT_EQ(pc.xms.local_enables, 1u);
    EXPECT_EQ(pc.dos.xms_enables, 2u);
    // With the line on, DOS leaves the driver alone.
    uint64_t before = pc.driver_port_accesses;
    sim::EnterDos(pc);
    EXPECT_EQ(pc.driver_port_accesses, before);
    EXPECT_EQ(pc.dos.xms_enables, 2u);
    // Port 92h switched off behind the driver.
    sim::WritePort(pc, 0x92, 0x00);
    ASSERT_FALSE(sim::A20Line(pc));
    sim::EnterDos(pc);
    EXPECT_EQ(sim::A20Line(pc), c.line);
    EXPECT_EQ(pc.xms.local_enables, c.count);
    EXPECT_EQ(pc.dos.xms_enables, 3u);
    // DOS's calls are not the program's.
    EXPECT_EQ(pc.xms.calls[0x05], 0u);
    EXPECT_EQ(pc.xms.records.size(), 1u);
  }
}

// A locked-up 8042 takes nothing: each of the driver's three waits runs out
// after 65536 status reads, the line does not follow, and the call fails.
TEST(XmsDriver, StuckControllerMakesTheEnableFail) {
  sim::Pc pc = Machine("--kbc=stuck-input");
  uint64_t start = pc.clock.now_ns;
  RegisterPack pack = Call(pc, 0x05);
  EXPECT_EQ(pack.AX, 0x0000);
  EXPECT_EQ(pack.BL, 0x82);
  EXPECT_FALSE(sim::A20Line(pc));
  EXPECT_EQ(pc.driver_port_accesses, 3u * 65536u + 2u);
  EXPECT_EQ(pc.driver_trace.size(), sim::Pc::kDriverTraceLimit);
  EXPECT_EQ(pc.clock.now_ns - start, 2000u + 3u * 65535u * 1000u);
  EXPECT_EQ(pc.kbc.output_port, 0xDD);
}

// The driver's accesses are placed after the program accesses they
// followed, and the program's own trace holds exactly the program's.
TEST(XmsDriver, DriverTraceKeepsItsPlaceInTheProgramsTrace) {
  sim::Pc pc = Machine("--xms-gate=port92");
  sim::WritePort(pc, 0x92, 0x00);
  Call(pc, 0x05);
  sim::ReadPort(pc, 0x92);
  Call(pc, 0x06);
  ASSERT_EQ(pc.trace.size(), 2u);
  EXPECT_EQ(sim::PortAccessText(pc.trace[0]), "out 92h=00h");
  EXPECT_EQ(sim::PortAccessText(pc.trace[1]), "in 92h=02h");
  ASSERT_EQ(pc.driver_trace.size(), 4u);
  std::vector<size_t> positions;
  for (const sim::DriverPortAccess& entry : pc.driver_trace) positions.push_back(entry.position);
  EXPECT_EQ(positions, (std::vector<size_t>{1, 1, 2, 2}));
  EXPECT_EQ(DriverTraffic(pc),
            (std::vector<std::string>{"in 92h=00h", "out 92h=02h", "in 92h=02h", "out 92h=00h"}));
  // The trace file shows them in the order they were made, each marked.
  std::stringstream text;
  runner::WriteTrace(pc, text);
  EXPECT_EQ(text.str(),
            "out 92h=00h\nxms in 92h=00h\nxms out 92h=02h\nin 92h=02h\nxms in 92h=02h\n"
            "xms out 92h=00h\n");
}

TEST(XmsDriver, ScriptedAnswers) {
  struct Case {
    const char* machine;
    uint8_t function;
    std::vector<Answer> answers;
  } cases[] = {
      {"--xms-script=07:0100:00", 0x07, {{0x0100, 0x00}, {0x0100, 0x00}}},
      {"--xms-script=05:0002:00", 0x05, {{0x0002, 0x00}}},
      {"--xms-script=00:0000:8E", 0x00, {{0x0000, 0x8E}}},
      // In order, the last one repeating; "model" lets the driver answer.
      {"--xms-script=07:model,07:0000:80", 0x07, {kOff, {0x0000, 0x80}, {0x0000, 0x80}}},
      {"--xms-script=06:0000:94,06:0001:00", 0x06,
       {{0x0000, 0x94}, {0x0001, 0x00}, {0x0001, 0x00}}},
      // Given twice, the entries add up; other functions keep the model.
      {"--xms-script=07:0001:00 --xms-script=07:0000:00,05:0:0", 0x07,
       {{0x0001, 0x00}, {0x0000, 0x00}, {0x0000, 0x00}}},
      {"--xms-script=05:0000:82", 0x07, {kOff}},
      {"--xms-script=FF:0001:00", 0xFF, {{0x0001, 0x00}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    for (size_t i = 0; i < c.answers.size(); ++i) {
      SCOPED_TRACE("call " + std::to_string(i + 1));
      RegisterPack pack = Call(pc, c.function);
      EXPECT_EQ(pack.AX, c.answers[i].ax);
      EXPECT_EQ(pack.BL, c.answers[i].bl);
    }
  }
}

TEST(XmsDriver, ScriptedEnableDoesNotMoveTheLine) {
  sim::Pc pc = Machine("--xms-script=05:0001:00");
  RegisterPack pack = Call(pc, 0x05);
  EXPECT_EQ(pack.AX, 0x0001);
  EXPECT_FALSE(sim::A20Line(pc));
  EXPECT_EQ(pc.xms.local_enables, 0u);
  // Registers other than AX and BL come back as they came in.
  EXPECT_EQ(pack.EDX, 0u);
}

TEST(XmsDriver, ReturnsTheFlagsOfItsTestOfAx) {
  sim::Pc pc = Machine("");
  RegisterPack pack = {};
  pack.AH = 0x07;
  pack.EFLAGS = kFlagInterrupt | kFlagCarry | 0x0002;
  sim::FarCall(pc, pc.xms.entry, pack);
  EXPECT_EQ(pack.AX, 0x0000);
  EXPECT_EQ(pack.EFLAGS, uint32_t(kFlagInterrupt | kFlagZero | 0x0002));
  pack.AH = 0x05;
  pack.EFLAGS = kFlagZero | kFlagDirection;
  sim::FarCall(pc, pc.xms.entry, pack);
  EXPECT_EQ(pack.AX, 0x0001);
  EXPECT_EQ(pack.EFLAGS, uint32_t(kFlagDirection));
}

TEST(XmsDriver, EveryCallCostsItsTime) {
  struct Case {
    const char* machine;
    uint64_t cost;
  } cases[] = {{"", 2000}, {"--xms-cost=1000", 1000}, {"--xms-cost=150000", 150000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    // Interrupts on in the pack: no flag switching around the call.
    uint64_t start = pc.clock.now_ns;
    Multiplex(pc, 0x4300);
    EXPECT_EQ(pc.clock.now_ns - start, c.cost);
    start = pc.clock.now_ns;
    Call(pc, 0x07);
    EXPECT_EQ(pc.clock.now_ns - start, c.cost);
  }
}

TEST(XmsDriver, RecordsAreCappedCountsAreNot) {
  sim::Pc pc = Machine("");
  for (int i = 0; i < 300; ++i) Call(pc, 0x07);
  EXPECT_EQ(pc.xms.records.size(), sim::XmsDriver::kRecordLimit);
  EXPECT_EQ(pc.xms.calls[0x07], 300u);
  EXPECT_EQ(pc.xms.records[0].received.AH, 0x07);
  EXPECT_TRUE(pc.xms.records[0].far_call);
}

TEST(XmsDriver, MachineOptionsRefuseBadValues) {
  const std::vector<std::string> bad = {
      "--xms=maybe",          "--xms-check-al=100",    "--xms-check-al=",
      "--xms-check-ah=G0",    "--xms-check-bx=10000",    "--xms-entry=0FE1",      "--xms-entry=0FE1:",
      "--xms-entry=10000:0",  "--xms-version=12345",   "--xms-revision=-1",
      "--hma=yes",            "--hma=",    "--hma=10000", "--xms-gate=bios",
      "--xms-script=07",      "--xms-script=07:0001",  "--xms-script=107:0001:00",
      "--xms-script=07:10000:00", "--xms-script=07:0001:100", "--xms-script=07:0001:00,",
      "--xms-cost=-5",        "--xms-cost=fast",       "--xms-cost=",
      // Calls too cheap or too dear to simulate: VARNOSK would make billions
      // of them, or one batch would outlast the day (near 2^64 the clock wraps).
      "--xms-cost=0",         "--xms-cost=1",          "--xms-cost=50",
      "--xms-cost=999",       "--xms-cost=60000000001", "--xms-cost=9223372036854775808",
      "--xms-cost=18446744073709551615", "--xms-cost=18446744073709551616",
      "--xms-bogus=1",        "--xms-disable-at-zero=", "--xms-disable-at-zero=82",
      "--xms-enable-gate=",   "--xms-enable-gate=last", "--dos=",
      "--dos=umb",            "--dos",
  };
  ExpectRefused(bad);
}

TEST(XmsDriver, HelpListsEveryOption) {
  std::string help = sim::MachineOptionsHelp();
  for (const char* option :
       {"--xms=present|absent", "--xms-check-al=", "--xms-check-ah=", "--xms-check-bx=", "--xms-entry=SEG:OFF",
        "--xms-version=", "--xms-revision=", "--hma=present|absent|HEX4",
        "--xms-gate=kbc|port92|none", "--xms-script=FN:AX:BL", "--xms-cost=NS",
        "--xms-disable-at-zero=switch|fail", "--xms-enable-gate=always|first",
        "--dos=low|high"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
