// FreeDOS's pieces on the simulated PC: HimemX's rules and methods, the
// kernel in the HMA with its retry, a V86 manager (Jemm386, JemmEx) and its
// emulated A20 bit; then the programs' output on machines wired as the
// QEMU and Bochs machines where FreeDOS was measured.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "a20_switch.h"
#include "description.h"
#include "harness.h"
#include "pc.h"
#include "xms_host.h"

namespace {

// QEMU's board with SeaBIOS's start: A20 on through both devices, each a
// last-write latch, 2402h reading port 92h.
const std::string kQemu =
    "--a20-gates=last-write --a20=on --port92-value=02 --bios-a20-status=port92 ";

sim::Pc Machine(const std::string& description) {
  sim::Pc pc;
  std::string error;
  EXPECT_TRUE(sim::BuildMachine(pc, description, &error)) << description << ": " << error;
  return pc;
}

RegisterPack Call(sim::Pc& pc, uint8_t function) {
  RegisterPack pack = {};
  pack.AH = function;
  pack.BL = 0x5A;
  pack.EFLAGS = 0x0202;
  sim::FarCall(pc, pc.xms.entry, pack);
  return pack;
}

// "ok" or the error code, as "82".
std::string Answer(const RegisterPack& pack) {
  if (pack.AX == 0x0001) return "ok";
  char text[8];
  std::snprintf(text, sizeof text, "%02X", unsigned(pack.BL));
  return text;
}

// Calls "05 06 07 ..." in turn; each answer, then "on" or "off" for the
// memory after it: "ok on, 82 on, ...".
std::string Calls(sim::Pc& pc, const std::vector<uint8_t>& functions) {
  std::string text;
  for (uint8_t function : functions) {
    RegisterPack pack = Call(pc, function);
    if (!text.empty()) text += ", ";
    text += function == 0x07 ? (pack.AX == 1 ? "1" : "0") : Answer(pack);
    text += sim::MemoryA20(pc) ? " on" : " off";
  }
  return text;
}

bool HasLine(const std::string& output, const std::string& line) {
  return output.find(line + "\r\n") != std::string::npos;
}

// ---------------------------------------------------------------------------
// HimemX
// ---------------------------------------------------------------------------

// Its local count: only the enable from 0 switches, a disable at 0 is 82h,
// one that leaves the count above 0 is 94h, and the last one is 94h when the
// memory does not wrap afterwards ("always on" never switches).
TEST(Himemx, LocalEnableAndDisableAtEachCount) {
  struct Case {
    const char* machine;
    std::vector<uint8_t> calls;
    const char* answers;
    uint32_t count;
  } cases[] = {
      {"--xms=himemx --a20=on", {0x06, 0x05, 0x05, 0x06, 0x06, 0x06, 0x07},
       "82 on, ok on, ok on, 94 on, 94 on, 82 on, 1 on", 0},
      {"--xms=himemx --xms-method=kbc --a20=on", {0x06, 0x05, 0x05, 0x06, 0x06, 0x07, 0x05},
       "82 on, ok on, ok on, 94 on, ok off, 0 off, ok on", 1},
      {"--xms=himemx", {0x05, 0x07, 0x06, 0x07, 0x06}, "ok on, 1 on, ok off, 0 off, 82 off", 0},
      {"--xms=himemx --xms-method=bios", {0x05, 0x06}, "ok on, ok off", 0},
      // A routine that cannot move the line: the enable from 0 fails but
      // counts, so the next enable answers success with the line off.
      {"--xms=himemx --xms-method=kbc --kbc-d1=ignore", {0x05, 0x05, 0x07, 0x06, 0x06},
       "82 off, ok off, 0 off, 94 off, ok off", 0},
      {"--xms=himemx --xms-method=alwayson", {0x05, 0x05, 0x06, 0x06},
       "82 off, ok off, 94 off, ok off", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    EXPECT_EQ(Calls(pc, c.calls), c.answers);
    EXPECT_EQ(pc.xms.local_enables, c.count);
  }
}

// "Always on" and a line switched off behind the driver (TALMORE D on
// QEMU): no enable brings it back; this is what the kernel then retries.
TEST(Himemx, AlwaysOnCannotBringBackALineSwitchedOffBehindIt) {
  sim::Pc pc = Machine(kQemu + "--xms=himemx");
  ASSERT_EQ(pc.xms.himemx_routine, sim::HimemxMethod::AlwaysOn);
  sim::SwitchA20ByPort92(pc, sim::BusMaster::Program, false);
  ASSERT_FALSE(sim::MemoryA20(pc));
  EXPECT_EQ(Calls(pc, {0x05, 0x05, 0x07}), "82 off, ok off, 0 off");
  EXPECT_EQ(pc.driver_port_accesses, 0u);
}

// How it switches: the 8042 with D1h, DDh/DFh and the pause command FFh;
// port 92h only when the bit is not yet as asked, then read until it is.
TEST(Himemx, RoutinesPortAccesses) {
  struct Case {
    const char* machine;
    uint8_t function;
    std::vector<std::string> accesses;
  } cases[] = {
      {"--xms=himemx --xms-method=kbc", 0x05,
       {"in 64h=14h", "out 64h=D1h", "in 64h=1Ch", "out 60h=DFh", "in 64h=14h", "out 64h=FFh",
        "in 64h=1Ch"}},
      {"--xms=himemx --xms-method=fast", 0x05, {"in 92h=00h", "out 92h=02h", "in 92h=02h"}},
      {"--xms=himemx --xms-method=fast --port92-value=02", 0x05, {"in 92h=02h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    Call(pc, c.function);
    std::vector<std::string> seen;
    for (const sim::DriverPortAccess& access : pc.driver_trace) {
      seen.push_back(sim::PortAccessText(access.access));
    }
    EXPECT_EQ(seen, c.accesses);
  }
}

// The method chosen at load with no /METHOD:, the routines tried in their
// order, each kept only when it switched; none: no driver. The load leaves
// the line as it found it and is not part of a run.
TEST(Himemx, MethodChosenAtLoad) {
  using M = sim::HimemxMethod;
  struct Case {
    const char* machine;
    bool installed;
    M routine;
  } cases[] = {
      {"--xms=himemx --a20=on", true, M::AlwaysOn},
      {"--xms=himemx --port92-value=02", true, M::AlwaysOn},
      {"--xms=himemx", true, M::Fast},
      {"--xms=himemx --bios-a20-support=0001", true, M::Kbc},
      {"--xms=himemx --bios-a20-support=0001 --kbc-d1=ignore", true, M::Bios},
      {"--xms=himemx --bios-a20-support=0001 --kbc-d1=ignore --bios-a20=absent", true, M::Fast},
      {"--xms=himemx --port92=absent", true, M::Kbc},
      {"--xms=himemx --port92=absent --kbc-d1=ignore --bios-a20-gate=none", false, M::AlwaysOn},
      // /METHOD: given: no test, even with the line on at load.
      {"--xms=himemx --a20=on --xms-method=kbc", true, M::Kbc},
      {"--xms=himemx --xms-method=fast --port92=absent", true, M::Fast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    sim::Pc powered;
    std::string error;
    ASSERT_TRUE(sim::BuildMachine(powered, std::string(c.machine) + " --xms=absent", &error));
    EXPECT_EQ(pc.xms.present, c.installed);
    if (c.installed) {
      EXPECT_EQ(pc.xms.himemx_routine, c.routine);
    }
    EXPECT_EQ(sim::A20Line(pc), sim::A20Line(powered));
    EXPECT_EQ(pc.clock.now_ns, 0u);
    EXPECT_TRUE(pc.driver_trace.empty());
    EXPECT_EQ(pc.bios_a20.calls[3], 0u);
  }
}

TEST(Himemx, ReportedAsOnFreeDos) {
  HostRun run;
  RunOnMachine(run, kQemu + "--xms=himemx --dos=freedos-high", "DORVANT", {});
  EXPECT_EQ(run.out().substr(0, run.out().find("\r\n\r\n") + 4),
            "XMS Function Addr: 0295:065A\r\n"
            "XMS Version: 03.00h (3.0)\r\n"
            "Driver Version: 3.39 (03.27h)\r\n"
            "HMA: Present\r\n\r\n");
}

// ---------------------------------------------------------------------------
// FreeDOS's kernel in the HMA
// ---------------------------------------------------------------------------

// What the kernel's start leaves for the program: enable, disable, enable
// when it moves high; a disable as the shell starts, the shell's DOS call,
// a disable as the program starts.
TEST(FreedosHigh, StartLeavesTheProgramTheCountAndLine) {
  struct Case {
    const char* machine;
    bool in_hma;
    uint32_t enables, disables;
    uint32_t count;  // the driver's, or the V86 manager's
    bool line;       // the memory as the program starts
  } cases[] = {
      {"--dos=freedos-high", true, 3, 3, 0, false},
      // Port 92h holds the line: the driver's disables through the 8042
      // answer 94h and the line stays on.
      {"--dos=freedos-high --port92-value=02", true, 2, 3, 0, true},
      {"--dos=freedos-high --xms=himemx --a20=on", true, 2, 3, 0, true},
      {"--dos=freedos-high --xms=himemx --a20=on --xms-method=kbc", true, 3, 3, 0, false},
      {"--dos=freedos-high --xms=himemx --v86-manager=jemm386", true, 2, 3, 0, false},
      {"--dos=freedos-high --v86-manager=jemmex", true, 2, 3, 1, true},
      {"--dos=freedos-high --v86-manager=jemmex --v86-a20=off", true, 2, 3, 1, true},
      // The HMA not reached after the first enable: DOS stays low.
      {"--dos=freedos-high --xms-gate=none", false, 1, 0, 1, false},
      {"--dos=freedos-high --xms=absent", false, 0, 0, 0, false},
      {"--dos=freedos-high --xms=himemx --xms-method=alwayson", false, 1, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    EXPECT_EQ(pc.dos.in_hma, c.in_hma);
    EXPECT_EQ(pc.dos.xms_enables, c.enables);
    EXPECT_EQ(pc.dos.xms_disables, c.disables);
    EXPECT_EQ(sim::V86Active(pc) ? pc.v86.local_count : pc.xms.local_enables, c.count);
    EXPECT_EQ(sim::MemoryA20(pc), c.line);
    EXPECT_EQ(pc.clock.now_ns, 0u);
    EXPECT_TRUE(pc.driver_trace.empty());
  }
}

// The retry looks at the memory, not at the gate: a gate that settles
// slowly takes one enable per wrap test until the memory follows.
TEST(FreedosHigh, RetriesUntilTheMemoryStopsWrapping) {
  sim::Pc pc = Machine("--dos=freedos-high");
  pc.board.settle_tests = 3;
  for (int i = 0; i < 4; ++i) sim::ProgramMemoryRead(pc, 0, 1);
  ASSERT_FALSE(sim::MemoryA20(pc));
  uint32_t before = pc.dos.xms_enables;
  sim::EnterDos(pc);
  EXPECT_TRUE(sim::MemoryA20(pc));
  EXPECT_EQ(pc.dos.xms_enables - before, 4u);
  EXPECT_TRUE(pc.interrupts_enabled);
  // With the memory reaching the HMA the kernel calls nothing.
  sim::EnterDos(pc);
  EXPECT_EQ(pc.dos.xms_enables - before, 4u);
}

// A driver whose enables cannot bring the line back makes the retry
// endless; the run stops with a fault that names it, interrupts off as INT
// 21h left them.
TEST(FreedosHigh, EndlessRetryIsAMachineFault) {
  const char* machines[] = {
      "--xms=himemx --a20=on",                      // "always on"
      "--xms-enable-gate=first --a20=on",           // a later enable moves nothing
  };
  for (const char* machine : machines) {
    SCOPED_TRACE(machine);
    HostRun run;
    RunOnMachine(run, kQemu + machine + " --dos=freedos-high", "TALMORE", {"D"});
    EXPECT_EQ(run.result.fault,
              "DOS in the HMA hangs: its forceEnableA20 made 65536 XMS local enables (05h) "
              "and the memory still wraps");
    EXPECT_FALSE(run.result.interrupts_on_at_exit);
    EXPECT_EQ(run.out(), "A20 Enabled: TRUE\r\n\r\nDisable A20\r\n\r\n");
  }
}

// ---------------------------------------------------------------------------
// The programs on FreeDOS with HimemX, as measured on QEMU
// ---------------------------------------------------------------------------

struct Step {
  const char* program;
  std::vector<std::string> words;
};

struct SessionCase {
  std::string machine;
  std::vector<Step> steps;
  int exit_code;               // of the last program; -1: a machine fault
  std::vector<std::string> lines;  // each in the last program's output
};

void RunSession(const SessionCase& c) {
  SCOPED_TRACE(c.machine);
  HostRun run;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    SCOPED_TRACE(step.program);
    if (i == 0) {
      RunOnMachine(run, c.machine, step.program, step.words);
    } else {
      RunNext(run, step.program, step.words);
    }
    if (i + 1 < c.steps.size()) {
      ASSERT_EQ(run.result.fault, "");
    }
  }
  if (c.exit_code < 0) {
    EXPECT_NE(run.result.fault.find("forceEnableA20"), std::string::npos) << run.result.fault;
  } else {
    EXPECT_EQ(run.result.fault, "");
    EXPECT_EQ(run.result.exit_code, c.exit_code);
  }
  for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(run.out(), line)) << line << "\n" << run.out();
}

TEST(FreedosPrograms, HimemxAlwaysOnAndItsMethods) {
  const std::string high = kQemu + "--xms=himemx --dos=freedos-high";
  const std::string low = kQemu + "--xms=himemx";
  const SessionCase cases[] = {
      // DOS=HIGH, "always on": the disabling programs hang, A20SCAN does not.
      {high, {{"TALMORE", {"D"}}}, -1, {"Disable A20"}},
      {high, {{"KESTRIN", {"d"}}}, -1, {"Disabling Keyboard Controller A20 Line"}},
      {high, {{"A20SCAN", {}}}, 199, {"  XMS (05h/06h):      no effect (off: error 94h)"}},
      {high, {{"BELMIRO", {}}}, 0, {"Local Disabling: Error: 82h"}},
      {high, {{"VARNOSK", {}}}, 0, {"XMSA20Disable Error: 94h"}},
      // DOS=LOW: a local enable another program left behind, then 94h.
      {low, {{"DORVANT", {"E"}}, {"BELMIRO", {}}}, 0, {"Local Disabling: Error: 94h"}},
      {low, {{"BELMIRO", {}}}, 0, {"Local Disabling: Error: 82h"}},
      {low, {{"A20SCAN", {}}}, 199, {"  XMS (05h/06h):      no effect (off: error 94h)"}},
      // /METHOD:KBC and /METHOD:FAST switch; DOS=HIGH switches the line
      // back on at the next DOS call.
      {low + " --xms-method=kbc", {{"A20SCAN", {}}}, 207,
       {"  XMS (05h/06h):      works (off: 1 test, on: 1 test)"}},
      {low + " --xms-method=fast", {{"A20SCAN", {}}}, 207,
       {"  XMS (05h/06h):      works (off: 1 test, on: 1 test)"}},
      {high + " --xms-method=kbc", {{"BELMIRO", {}}}, 0,
       {"Local Disabling: Success", "  --> XMS A20 Line:  Disabled",
        "  --> XMS A20 Line:  Enabled"}},
      {high + " --xms-method=kbc", {{"TALMORE", {"D"}}}, 0, {"A20 Enabled: FALSE"}},
      // Each program of a session starts with the kernel's local disable:
      // DORVANT E's enable is taken back, so DORVANT D's disable switches.
      {high + " --xms-method=kbc", {{"DORVANT", {"E"}}, {"DORVANT", {"D"}}}, 0,
       {"  --> XMS:  Disabled"}},
      // /METHOD:FAST switches port 92h only: after KESTRIN d has switched
      // the line off through the 8042 (QEMU: the last write wins), the
      // kernel's enables never bring it back, as on QEMU; Bochs's one latch
      // lets the routine see the line off and switch it on again.
      {high + " --xms-method=fast", {{"KESTRIN", {"e"}}, {"KESTRIN", {"d"}}}, -1, {}},
      {"--a20-gates=one-latch --a20=on --port92-value=02 --xms=himemx --xms-method=fast "
       "--dos=freedos-high",
       {{"KESTRIN", {"e"}}, {"KESTRIN", {"d"}}}, 0, {"Disabling Keyboard Controller A20 Line"}},
  };
  for (const SessionCase& c : cases) RunSession(c);
}

// ---------------------------------------------------------------------------
// A V86 manager
// ---------------------------------------------------------------------------

// The traps: one emulated bit behind port 92h and the 8042's output port,
// the real gates kept on, no reset through port 92h.
TEST(V86Manager, PortTrapsKeepOneEmulatedBit) {
  sim::Pc pc = Machine("--xms=himemx --v86-manager=jemm386");
  ASSERT_TRUE(sim::MemoryA20(pc));
  sim::WritePort(pc, 0x92, 0x01);  // bit 1 clear, the reset bit set
  EXPECT_FALSE(sim::MemoryA20(pc));
  EXPECT_TRUE(pc.board.resets.empty());
  EXPECT_EQ(pc.port92.value, 0x02);
  EXPECT_EQ(sim::ReadPort(pc, 0x92), 0x00);
  // D0h: the next read of port 60h shows the emulated bit, the one after
  // is the 8042's own.
  sim::WritePort(pc, 0x64, 0xD0);
  EXPECT_EQ(sim::ReadPort(pc, 0x60) & 0x02, 0x00);
  EXPECT_EQ(pc.kbc.output_port & 0x02, 0x00);
  sim::WritePort(pc, 0x64, 0xD1);
  sim::WritePort(pc, 0x60, 0xDF);
  EXPECT_TRUE(sim::MemoryA20(pc));
  EXPECT_EQ(sim::ReadPort(pc, 0x92), 0x02);
  sim::WritePort(pc, 0x64, 0xD1);
  sim::WritePort(pc, 0x60, 0xDD);
  EXPECT_FALSE(sim::MemoryA20(pc));
  EXPECT_EQ(pc.kbc.output_port, 0xDF);  // the real gate stays on
  EXPECT_TRUE(sim::A20Line(pc));
  // A data byte without D1h before it goes to the 8042 untouched.
  sim::WritePort(pc, 0x60, 0xFF);
  EXPECT_FALSE(sim::MemoryA20(pc));
  // XMS 07h (HimemX's memory test) and BIOS 2402h show the emulated bit.
  EXPECT_EQ(Call(pc, 0x07).AX, 0x0000);
  RegisterPack status = {};
  status.AX = 0x2402;
  sim::SoftwareInterrupt(pc, 0x15, status);
  EXPECT_EQ(status.AL, 0x00);
}

TEST(V86Manager, BiosSwitchRefusedStatusAnswered) {
  struct Case {
    uint16_t ax;
    bool carry;
    uint16_t ax_out;
    uint16_t bx_out;
  } cases[] = {
      {0x2400, true, 0x8600, 0x0000},
      {0x2401, true, 0x8601, 0x0000},
      {0x2402, false, 0x0001, 0x0000},
      {0x2403, false, 0x0003, 0x0003},
  };
  for (const char* machine : {"--v86-manager=jemm386", "--v86-manager=jemmex"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(machine) + " " + std::to_string(c.ax));
      sim::Pc pc = Machine(machine);
      RegisterPack pack = {};
      pack.AX = c.ax;
      sim::SoftwareInterrupt(pc, 0x15, pack);
      EXPECT_EQ((pack.EFLAGS & kFlagCarry) != 0, c.carry);
      EXPECT_EQ(pack.AX, c.ax_out);
      EXPECT_EQ(pack.BX, c.bx_out);
      EXPECT_TRUE(sim::MemoryA20(pc));
    }
  }
}

// XMS 03h-06h from the manager's count (2 at load, Jemm386's own disable
// takes it to 1); 07h and 00h from the driver under it, or JemmEx's own.
TEST(V86Manager, XmsCountAndAnswers) {
  struct Case {
    const char* machine;
    std::vector<uint8_t> calls;
    const char* answers;
  } cases[] = {
      {"--xms=himemx --v86-manager=jemm386", {0x06, 0x06, 0x05, 0x05, 0x06, 0x06, 0x07},
       "ok off, 82 off, ok on, ok on, 94 on, ok off, 0 off"},
      {"--v86-manager=jemmex", {0x06, 0x06, 0x06, 0x07}, "94 on, ok off, 82 off, 0 off"},
      // A global enable holds the line; a local disable at 0 takes it back.
      {"--v86-manager=jemmex", {0x03, 0x06, 0x06, 0x06, 0x04}, "ok on, 94 on, 94 on, ok off, ok off"},
      {"--v86-manager=jemmex", {0x04, 0x03, 0x04}, "94 on, ok on, 94 on"},
      // NOA20: the same answers, the line stays on.
      {"--v86-manager=jemmex --v86-a20=off", {0x06, 0x06, 0x07}, "94 on, ok on, 1 on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    EXPECT_EQ(Calls(pc, c.calls), c.answers);
    EXPECT_EQ(pc.driver_port_accesses, 0u);
  }
  sim::Pc jemmex = Machine("--v86-manager=jemmex");
  RegisterPack version = Call(jemmex, 0x00);
  EXPECT_EQ(version.AX, 0x0300);
  EXPECT_EQ(version.BX, 0x0352);
  EXPECT_EQ(version.DX, 0x0001);
}

// SMSW is not trapped: under the manager it shows PE set, as A20SCAN reads it.
TEST(V86Manager, MachineStatusWordShowsProtectedMode) {
  struct Case {
    const char* machine;
    bool pe;
  } cases[] = {
      {"", false},
      {"--xms=himemx", false},
      {"--xms=himemx --v86-manager=jemm386", true},
      {"--v86-manager=jemmex --v86-a20=off", true},
      {"--v86-manager=jemmex --v86-manager=none", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc = Machine(c.machine);
    EXPECT_EQ((sim::MachineStatusWord(sim::ProcessorSeen(pc)) & 0x0001) != 0, c.pe);
    HostRun run;
    RunOnMachine(run, c.machine, "A20SCAN", {"/I"});
    EXPECT_EQ(run.out().find("virtual 8086 mode") != std::string::npos, c.pe) << run.out();
  }
}

TEST(V86Manager, Jemm386NeedsAnXmsDriver) {
  sim::Pc pc;
  std::string error;
  EXPECT_FALSE(sim::BuildMachine(pc, "--xms=absent --v86-manager=jemm386", &error));
  EXPECT_EQ(error, "--v86-manager=jemm386 needs an XMS driver below it, not --xms=absent");
  EXPECT_FALSE(sim::BuildMachine(pc, "--v86-manager=jemmex --xms=absent", &error));
  EXPECT_EQ(error, "--v86-manager=jemmex is an XMS driver itself, not --xms=absent");
}

TEST(FreedosPrograms, UnderAV86Manager) {
  const std::string jemm386 = kQemu + "--xms=himemx --v86-manager=jemm386";
  const std::string jemmex = kQemu + "--v86-manager=jemmex";
  const SessionCase cases[] = {
      // After TALMORE D every source reads Disabled, the 8042 too; without
      // the manager the 8042 still holds the line.
      {jemm386, {{"TALMORE", {"D"}}, {"DORVANT", {"/AT", "/PS2"}}}, 0,
       {"  --> XMS:  Disabled", "  --> Real: Disabled", "  --> AT:   Disabled",
        "  --> PS/2: Disabled"}},
      {kQemu + "--xms=himemx", {{"TALMORE", {"D"}}, {"DORVANT", {"/AT", "/PS2"}}}, 0,
       {"  --> XMS:  Disabled", "  --> AT:   Enabled", "  --> PS/2: Disabled"}},
      {jemmex, {{"A20SCAN", {}}}, 198,
       {"  BIOS (2401h/2400h): fails (2400h: error 86h)",
        "  8042 (D1h):         works (off: 1 test, on: 1 test)",
        "  Port 92h (bit 1):   works (off: 1 test, on: 1 test)",
        "  XMS (05h/06h):      no effect (off: error 94h)"}},
      // Jemm386 over HimemX: a local disable works (HimemX alone: 82h or
      // 94h); JemmEx at DOS=LOW answers 94h; DOS=HIGH switches back on.
      {jemm386, {{"BELMIRO", {}}}, 0, {"Local Disabling: Success", "  --> XMS A20 Line:  Disabled"}},
      {jemmex, {{"BELMIRO", {}}}, 0, {"Local Disabling: Error: 94h"}},
      {jemmex + " --dos=freedos-high", {{"BELMIRO", {}}}, 0,
       {"Local Disabling: Success", "  --> XMS A20 Line:  Disabled",
        "  --> XMS A20 Line:  Enabled"}},
      // No hang with the manager: the kernel's enable reaches its emulation,
      // so the line is on again once KESTRIN has announced its disable.
      {jemm386 + " --dos=freedos-high", {{"TALMORE", {"D"}}, {"KESTRIN", {"d"}}}, 0,
       {"Disabling Keyboard Controller A20 Line", "A20 Enabled: TRUE"}},
      // NOA20: the line stays on for every source, exit 192.
      {jemmex + " --v86-a20=off", {{"TALMORE", {"D"}}, {"A20SCAN", {}}}, 192,
       {"  8042 (D1h):         no effect (off: none of 1000)",
        "  Port 92h (bit 1):   no effect (off: none of 1000)"}},
  };
  for (const SessionCase& c : cases) RunSession(c);
}

}  // namespace
