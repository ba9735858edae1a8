// The register pack's views and the host side of the call gates: what the
// driver receives, what comes back, and whose flags are in force when.
#include <gtest/gtest.h>

#include <cstring>

#include "gates.h"
#include "library_run.h"
#include "machine.h"
#include "register_pack.h"

namespace {

RegisterPack Filled(uint32_t value) {
  RegisterPack pack;
  pack.EAX = pack.EBX = pack.ECX = pack.EDX = value;
  pack.EBP = pack.ESI = pack.EDI = pack.EFLAGS = value;
  pack.DS = pack.ES = uint16_t(value);
  return pack;
}

TEST(RegisterPack, ViewsWriteOnlyTheirBytes) {
  struct Case {
    const char* name;
    uint32_t before;
    void (*store)(RegisterPack&);
    uint32_t RegisterPack::*field;
    uint32_t after;
  } cases[] = {
      {"AX into a nonzero upper half", 0xDEAD0000u, [](RegisterPack& p) { p.AX = 0x4310; },
       &RegisterPack::EAX, 0xDEAD4310u},
      {"AH into 00004310h", 0x00004310u, [](RegisterPack& p) { p.AH = 0x00; },
       &RegisterPack::EAX, 0x00000010u},
      {"AL", 0x12345678u, [](RegisterPack& p) { p.AL = 0xAB; }, &RegisterPack::EAX, 0x123456ABu},
      {"BX", 0xFFFFFFFFu, [](RegisterPack& p) { p.BX = 0x0000; }, &RegisterPack::EBX, 0xFFFF0000u},
      {"BH", 0x11223344u, [](RegisterPack& p) { p.BH = 0x00; }, &RegisterPack::EBX, 0x11220044u},
      {"BL", 0x11223344u, [](RegisterPack& p) { p.BL = 0x99; }, &RegisterPack::EBX, 0x11223399u},
      {"CX", 0xCAFE0000u, [](RegisterPack& p) { p.CX = 0xBEEF; }, &RegisterPack::ECX, 0xCAFEBEEFu},
      {"CH", 0x00000000u, [](RegisterPack& p) { p.CH = 0x7F; }, &RegisterPack::ECX, 0x00007F00u},
      {"CL", 0xFFFFFFFFu, [](RegisterPack& p) { p.CL = 0x00; }, &RegisterPack::ECX, 0xFFFFFF00u},
      {"DX", 0x80000000u, [](RegisterPack& p) { p.DX = 0x0001; }, &RegisterPack::EDX, 0x80000001u},
      {"DH", 0x00000000u, [](RegisterPack& p) { p.DH = 0x01; }, &RegisterPack::EDX, 0x00000100u},
      {"DL", 0xA5A5A5A5u, [](RegisterPack& p) { p.DL = 0x5A; }, &RegisterPack::EDX, 0xA5A5A55Au},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterPack pack = Filled(0x0F0F0F0F);
    pack.*c.field = c.before;
    RegisterPack untouched = pack;
    c.store(pack);
    EXPECT_EQ(pack.*c.field, c.after);
    untouched.*c.field = c.after;
    EXPECT_EQ(std::memcmp(&pack, &untouched, sizeof pack), 0) << "another field changed";
  }
}

TEST(RegisterPack, ReadingViewsGivesTheLowBytes) {
  RegisterPack pack = Filled(0);
  pack.EAX = 0x12345678;
  pack.EBX = 0x0000035F;
  pack.EDX = 0xFFFF0001;
  EXPECT_EQ(pack.AX, 0x5678);
  EXPECT_EQ(pack.AH, 0x56);
  EXPECT_EQ(pack.AL, 0x78);
  EXPECT_EQ(pack.BH, 0x03);
  EXPECT_EQ(pack.BL, 0x5F);
  EXPECT_EQ(pack.DX, 0x0001);
}

// The pack as the driver received it, for the first entry call of a run.
const sim::XmsCallRecord* FirstFarCall(const sim::Pc& pc) {
  for (const sim::XmsCallRecord& record : pc.xms.records) {
    if (record.far_call) return &record;
  }
  return nullptr;
}

TEST(XmsCall, SeedsTheFlagsFromTheCaller) {
  struct Case {
    const char* name;
    bool interrupts_on;
    uint32_t eflags_before;
  } cases[] = {
      {"all ones, interrupts on", true, 0xFFFFFFFFu},
      {"all ones, interrupts off", false, 0xFFFFFFFFu},
      {"zero, interrupts on", true, 0x00000000u},
      {"upper half set", true, 0x00250202u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun run;
    uint16_t flags_seen = 0;
    RunLibrary(run, "", {}, [&] {
      XmsEntry = FarAddress{0x0010, 0x0FE1};
      if (!c.interrupts_on) InterruptsOff();
      flags_seen = GetFlags();
      RegisterPack pack = Filled(0);
      pack.EFLAGS = c.eflags_before;
      pack.AH = 0x07;
      XmsCall(pack);
      InterruptsOn();
    });
    ASSERT_EQ(run.result.fault, "");
    const sim::XmsCallRecord* call = FirstFarCall(run.pc);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->received.EFLAGS, uint32_t(flags_seen));
    EXPECT_EQ((call->received.EFLAGS & kFlagInterrupt) != 0, c.interrupts_on);
    EXPECT_EQ(call->received.EFLAGS & kFlagDirection, 0u);
    EXPECT_EQ(call->interrupts_enabled, c.interrupts_on);
  }
}

TEST(XmsCall, PackGetsTheDriversFlagsNotTheSeed) {
  HostRun run;
  RegisterPack after;
  RunLibrary(run, "", {}, [&] {
    XmsEntry = FarAddress{0x0010, 0x0FE1};
    RegisterPack pack = Filled(0);
    pack.AH = 0x07;  // A20 is off: AX = 0000h, and the driver's test of AX sets ZF
    XmsCall(pack);
    after = pack;
  });
  ASSERT_EQ(run.result.fault, "");
  const sim::XmsCallRecord* call = FirstFarCall(run.pc);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(after.AX, 0x0000);
  EXPECT_EQ(after.EFLAGS, call->returned.EFLAGS);
  EXPECT_NE(after.EFLAGS, call->received.EFLAGS);
  EXPECT_NE(after.EFLAGS & kFlagZero, 0u);
}

// Every field travels both ways at full width: what the called code leaves
// alone comes back as it went in.
TEST(CallGates, UntouchedFieldsComeBackAtFullWidth) {
  HostRun run;
  RegisterPack before, after_interrupt, after_call;
  RunLibrary(run, "", {}, [&] {
    XmsEntry = FarAddress{0x0010, 0x0FE1};
    RegisterPack pack;
    pack.EAX = 0xA5A54300;  // a multiplex function nobody answers: 43FFh
    pack.AL = 0xFF;
    pack.EBX = 0x11112222;
    pack.ECX = 0x33334444;
    pack.EDX = 0x55556666;
    pack.EBP = 0x77778888;
    pack.ESI = 0x9999AAAA;
    pack.EDI = 0xBBBBCCCC;
    pack.EFLAGS = 0x00000202;
    pack.DS = 0xDDDD;
    pack.ES = 0xEEEE;
    before = pack;
    CallInterrupt(0x2F, pack);
    after_interrupt = pack;
    pack.AH = 0x07;
    XmsCall(pack);
    after_call = pack;
  });
  ASSERT_EQ(run.result.fault, "");
  EXPECT_EQ(std::memcmp(&before, &after_interrupt, sizeof before), 0);
  // Function 07h sets AX and BL; everything else, upper halves too, is kept.
  EXPECT_EQ(after_call.EAX, 0xA5A50000u);
  EXPECT_EQ(after_call.EBX, 0x11112200u);
  EXPECT_EQ(after_call.ECX, before.ECX);
  EXPECT_EQ(after_call.EDX, before.EDX);
  EXPECT_EQ(after_call.EBP, before.EBP);
  EXPECT_EQ(after_call.ESI, before.ESI);
  EXPECT_EQ(after_call.EDI, before.EDI);
  EXPECT_EQ(after_call.DS, before.DS);
  EXPECT_EQ(after_call.ES, before.ES);
}

// A zero-filled pack enters INT 2Fh with interrupts off and the direction
// flag clear. A timer tick that falls due meanwhile waits until the gate
// gives the caller its interrupts back.
TEST(CallGates, ZeroPackRunsTheInterruptWithInterruptsOff) {
  HostRun run;
  uint32_t ticks_after = 0;
  bool interrupts_after = false;
  // One driver entry takes longer than a timer tick (54.9 ms).
  RunLibrary(run, "--xms-cost=60000000", {}, [&] {
    RegisterPack pack = {};
    pack.AX = 0x4300;
    CallInterrupt(0x2F, pack);
    interrupts_after = sim::ActivePc().interrupts_enabled;
    ticks_after = ReadTickCount();
  });
  ASSERT_EQ(run.result.fault, "");
  ASSERT_EQ(run.pc.xms.records.size(), 1u);
  const sim::XmsCallRecord& record = run.pc.xms.records[0];
  EXPECT_FALSE(record.far_call);
  EXPECT_FALSE(record.interrupts_enabled);
  EXPECT_EQ(record.received.EFLAGS, 0u);
  EXPECT_EQ(record.returned.EFLAGS, 0u);
  EXPECT_EQ(record.returned.AL, 0x80);
  EXPECT_TRUE(interrupts_after);
  // The tick that fell due inside was served once the flag was back on.
  EXPECT_EQ(ticks_after, 1u);
}

TEST(CallGates, CallerWithInterruptsOffKeepsThemOff) {
  HostRun run;
  bool interrupts_after = true;
  RunLibrary(run, "", {}, [&] {
    InterruptsOff();
    RegisterPack pack = {};
    pack.AX = 0x4300;
    pack.EFLAGS = kFlagInterrupt;  // the handler runs with interrupts on
    CallInterrupt(0x2F, pack);
    interrupts_after = sim::ActivePc().interrupts_enabled;
    InterruptsOn();
  });
  ASSERT_EQ(run.result.fault, "");
  ASSERT_EQ(run.pc.xms.records.size(), 1u);
  EXPECT_TRUE(run.pc.xms.records[0].interrupts_enabled);
  EXPECT_FALSE(interrupts_after);
}

TEST(CallGates, FarCallWhereNoDriverIsFaults) {
  struct Case {
    const char* machine;
    FarAddress target;
    const char* fault;
  } cases[] = {
      {"", {0x0000, 0x0000}, "far call to 0000:0000 where no code is"},
      {"", {0x0011, 0x0FE1}, "far call to 0FE1:0011 where no code is"},
      {"--xms=absent", {0x0010, 0x0FE1}, "far call to 0FE1:0010 where no code is"},
      // The interrupt vectors are no code, even where a driver claims them.
      {"--xms-entry=0000:0000", {0x0000, 0x0000},
       "far call to 0000:0000, where no XMS driver can be: in the interrupt vector table and "
       "the BIOS data area"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    HostRun run;
    RunLibrary(run, c.machine, {}, [&] {
      XmsEntry = c.target;
      RegisterPack pack = {};
      XmsCall(pack);
    });
    EXPECT_EQ(run.result.fault, c.fault);
  }
}

// The same linear address reaches the same code.
TEST(CallGates, EntryIsALinearAddress) {
  HostRun run;
  RunLibrary(run, "", {}, [] {
    XmsEntry = FarAddress{0x0020, 0x0FE0};
    RegisterPack pack = {};
    XmsCall(pack);
  });
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.pc.xms.calls[0x00], 1u);
}

// INT 2Fh is DOS's multiplex interrupt and INT 15h the BIOS's A20 service;
// nothing else stands behind a software interrupt.
TEST(CallGates, OtherInterruptsHaveNoHandler) {
  HostRun run;
  RunLibrary(run, "", {}, [] {
    RegisterPack pack = {};
    CallInterrupt(0x13, pack);
  });
  EXPECT_EQ(run.result.fault, "no handler for INT 13h");
}

}  // namespace
