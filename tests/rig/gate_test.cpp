// The DOS build's call gates at register level: RIGGATES.EXE makes each
// call of gate_cases.h on the rig, and the host code here stands behind the
// interrupt or the far call, sees what the called code finds and leaves
// what the case says. The caller's side comes back in RIGGATES's report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "description.h"
#include "gate_cases.h"
#include "rig.h"

namespace {

const std::string kGateProgram = A20_RIG_TEST_DIR "/RIGGATES.EXE";

// What POPFD and IRET can set in real mode: the arithmetic flags, TF, IF,
// DF, IOPL, NT, AC and ID; bit 1 always reads 1.
uint32_t Normalized(uint32_t flags) { return (flags & 0x00247FD5) | kFlagAlwaysOne; }

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// Compares every field, naming it in the failure.
void ExpectRegisters(const char* what, const RegisterPack& seen, const RegisterPack& expected,
                     bool with_flags) {
  struct Field {
    const char* name;
    uint32_t seen, expected;
  } const fields[] = {
      {"EAX", seen.EAX, expected.EAX}, {"EBX", seen.EBX, expected.EBX},
      {"ECX", seen.ECX, expected.ECX}, {"EDX", seen.EDX, expected.EDX},
      {"EBP", seen.EBP, expected.EBP}, {"ESI", seen.ESI, expected.ESI},
      {"EDI", seen.EDI, expected.EDI}, {"DS", seen.DS, expected.DS},
      {"ES", seen.ES, expected.ES},    {"EFLAGS", seen.EFLAGS, expected.EFLAGS},
  };
  for (const Field& field : fields) {
    if (!with_flags && std::strcmp(field.name, "EFLAGS") == 0) continue;
    EXPECT_EQ(Hex(field.seen), Hex(field.expected)) << what << " " << field.name;
  }
}

struct GateRun {
  sim::Pc pc;
  rig::RigResult result;
  int callee_calls = 0;
  RegisterPack found = {};  // the registers as the callee found them
};

// Runs RIGGATES with one word; host code answers at the case's target.
void RunGates(GateRun& run, const std::string& word, const GateCase* test,
              const rig::HostHandler& direct_callee = nullptr) {
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(run.pc, "", &error)) << error;
  sim::SetCommandLine(run.pc, {word});
  rig::Rig rig(run.pc);
  ASSERT_TRUE(rig.LoadExe(kGateProgram, &error)) << error;
  rig::HostHandler callee = [&run, test](RegisterPack& regs) {
    ++run.callee_calls;
    run.found = regs;
    if (test->callee == kCalleeReplaces) regs = ToPack(test->reply);
  };
  if (direct_callee) {
    rig.OnFarCall(kHostTarget, direct_callee);
  } else if (test->callee != kCalleeSim) {
    if (test->gate == kGateInterrupt) {
      rig.OnInterrupt(test->number, callee);
    } else {
      rig.OnFarCall(kHostTarget, callee);
    }
  }
  run.result = rig.Run();
}

class GateCaseTest : public ::testing::TestWithParam<int> {};

TEST_P(GateCaseTest, CallerKeepsItsStateAndThePackGetsWhatTheCalleeLeft) {
  const GateCase& test = kGateCases[GetParam()];
  SCOPED_TRACE(test.name);
  GateRun run;
  RunGates(run, std::to_string(GetParam()), &test);
  ASSERT_TRUE(run.result.Clean()) << run.result.fault << "\n" << run.pc.console.out.bytes;
  ASSERT_EQ(run.pc.console.out.bytes.size(), sizeof(GateReport));
  GateReport report;
  std::memcpy(&report, run.pc.console.out.bytes.data(), sizeof report);

  // The gates give the caller back every register, DS, ES, all 32 flag
  // bits and ESP. XmsCall is compiled code: it keeps what the compiler's
  // calling convention promises (every register but AX, which carries its
  // argument, ESP, the segments) and the flags that are not arithmetic.
  if (test.gate != kGateXmsCall) {
    ExpectRegisters("caller", report.caller_after, report.caller_before, false);
    EXPECT_EQ(Hex(report.caller_after.EFLAGS), Hex(Normalized(report.caller_before.EFLAGS)))
        << "caller EFLAGS";
  } else {
    RegisterPack kept = report.caller_after;
    kept.AX = report.caller_before.AX;
    ExpectRegisters("caller", kept, report.caller_before, false);
    constexpr uint32_t kNotArithmetic = 0xFFFF7700;  // TF IF DF IOPL NT, bits 16-31
    EXPECT_EQ(Hex(report.caller_after.EFLAGS & kNotArithmetic),
              Hex(Normalized(report.caller_before.EFLAGS) & kNotArithmetic))
        << "caller EFLAGS";
  }
  EXPECT_EQ(report.esp_after, report.esp_before);

  bool interrupt = test.gate == kGateInterrupt;
  if (test.callee != kCalleeSim) {
    ASSERT_EQ(run.callee_calls, 1);
    // The callee found every field of the pack loaded.
    ExpectRegisters("found", run.found, ToPack(test.pack), false);
    if (test.gate == kGateXmsCall) {
      // Seeded from the caller's FLAGS: its IF and DF, bits 16-31 clear.
      EXPECT_EQ(run.found.EFLAGS >> 16, 0u) << Hex(run.found.EFLAGS);
      EXPECT_EQ(run.found.EFLAGS & (kFlagInterrupt | kFlagDirection),
                test.caller.EFLAGS & (kFlagInterrupt | kFlagDirection));
    } else if (interrupt) {
      // The pack's flags, as INT found them; INT itself clears AC.
      EXPECT_EQ(Hex(run.found.EFLAGS), Hex(Normalized(test.pack.EFLAGS) & ~kFlagAlignment));
    } else {
      EXPECT_EQ(Hex(run.found.EFLAGS), Hex(Normalized(test.pack.EFLAGS)));
    }
  }

  // The pack holds what the callee left, the flags exactly as returned.
  switch (test.callee) {
    case kCalleeReplaces:
      ExpectRegisters("pack", report.pack, ToPack(test.reply), false);
      EXPECT_EQ(Hex(report.pack.EFLAGS), Hex(Normalized(test.reply.EFLAGS)));
      break;
    case kCalleeKeeps:
      ExpectRegisters("pack", report.pack, ToPack(test.pack), false);
      EXPECT_EQ(Hex(report.pack.EFLAGS), Hex(run.found.EFLAGS));
      break;
    case kCalleeSim:
      ExpectRegisters("pack", report.pack, ToPack(test.reply), false);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Gates, GateCaseTest, ::testing::Range(0, int(kGateCaseCount)));

// The same calls with real code behind them, placed in memory: it loads
// every register from the reply, sets EFLAGS with POPFD (the upper half
// stays), and returns with the processor's own IRET (the FLAGS image
// rewritten first) or with RETF.
std::vector<uint8_t> ReplyCode(const RegisterPack& reply, bool interrupt) {
  std::vector<uint8_t> code;
  auto u8 = [&](uint8_t byte) { code.push_back(byte); };
  auto u16 = [&](uint16_t word) {
    u8(uint8_t(word));
    u8(uint8_t(word >> 8));
  };
  auto u32 = [&](uint32_t value) {
    u16(uint16_t(value));
    u16(uint16_t(value >> 16));
  };
  const struct {
    uint8_t opcode;
    uint32_t value;
  } moves[] = {{0xB8, reply.EAX}, {0xBB, reply.EBX}, {0xB9, reply.ECX},
               {0xBA, reply.EDX}, {0xBE, reply.ESI}, {0xBF, reply.EDI}};
  for (const auto& move : moves) {
    u8(0x66);  // MOV r32, imm32
    u8(move.opcode);
    u32(move.value);
  }
  u8(0x68), u16(reply.DS), u8(0x1F);  // PUSH imm16, POP DS
  u8(0x68), u16(reply.ES), u8(0x07);  // PUSH imm16, POP ES
  if (interrupt) {
    u8(0x89), u8(0xE5);                            // MOV BP, SP
    u8(0xC7), u8(0x46), u8(0x04), u16(uint16_t(reply.EFLAGS));  // MOV [BP+4], imm16
  }
  u8(0x66), u8(0x68), u32(reply.EFLAGS);  // PUSH imm32
  u8(0x66), u8(0x9D);                     // POPFD
  u8(0x66), u8(0xBD), u32(reply.EBP);     // MOV EBP, imm32
  u8(interrupt ? 0xCF : 0xCB);            // IRET / RETF
  return code;
}

class GateRealCodeTest : public ::testing::TestWithParam<int> {};

TEST_P(GateRealCodeTest, PackGetsWhatRealCodeLeft) {
  const GateCase& test = kGateCases[GetParam()];
  SCOPED_TRACE(test.name);
  bool interrupt = test.gate == kGateInterrupt;
  sim::Pc pc;
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(pc, "", &error)) << error;
  sim::SetCommandLine(pc, {std::to_string(GetParam())});
  rig::Rig rig(pc);
  ASSERT_TRUE(rig.LoadExe(kGateProgram, &error)) << error;
  rig.PlaceCode(kHostTarget, ReplyCode(ToPack(test.reply), interrupt), rig::Place::Driver);
  if (interrupt) rig.SetVector(test.number, kHostTarget);
  rig::RigResult result = rig.Run();
  ASSERT_TRUE(result.Clean()) << result.fault;
  ASSERT_EQ(pc.console.out.bytes.size(), sizeof(GateReport));
  GateReport report;
  std::memcpy(&report, pc.console.out.bytes.data(), sizeof report);
  ExpectRegisters("pack", report.pack, ToPack(test.reply), false);
  EXPECT_EQ(Hex(report.pack.EFLAGS), Hex(Normalized(test.reply.EFLAGS)));
  if (test.gate != kGateXmsCall) {
    ExpectRegisters("caller", report.caller_after, report.caller_before, false);
    EXPECT_EQ(Hex(report.caller_after.EFLAGS), Hex(Normalized(report.caller_before.EFLAGS)));
  }
  EXPECT_GT(result.counts.driver, 10u) << "the handler's own instructions ran";
}

std::vector<int> CasesWithReply() {
  std::vector<int> cases;
  for (int i = 0; i < int(kGateCaseCount); ++i) {
    if (kGateCases[i].callee == kCalleeReplaces) cases.push_back(i);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Gates, GateRealCodeTest, ::testing::ValuesIn(CasesWithReply()));

// The zero-filled pack of the installation check: the driver's multiplex
// handler runs with IF and DF clear, and the caller's IF is back afterwards.
TEST(GateInterrupt, ZeroPackEntersInt2FWithInterruptsAndDirectionClear) {
  int index = -1;
  for (int i = 0; i < int(kGateCaseCount); ++i) {
    if (kGateCases[i].callee == kCalleeSim && kGateCases[i].number == 0x2F) index = i;
  }
  ASSERT_GE(index, 0);
  GateRun run;
  RunGates(run, std::to_string(index), &kGateCases[index]);
  ASSERT_TRUE(run.result.Clean()) << run.result.fault;
  ASSERT_EQ(run.pc.xms.records.size(), 1u);
  const sim::XmsCallRecord& record = run.pc.xms.records[0];
  EXPECT_FALSE(record.far_call);
  EXPECT_EQ(record.received.EFLAGS & (kFlagInterrupt | kFlagDirection), 0u);
  EXPECT_FALSE(record.interrupts_enabled);
  GateReport report;
  std::memcpy(&report, run.pc.console.out.bytes.data(), sizeof report);
  EXPECT_EQ(report.pack.EFLAGS, 0x00000002u) << "IRET gives back the flags INT found";
  EXPECT_NE(report.caller_after.EFLAGS & kFlagInterrupt, 0u);
  EXPECT_TRUE(run.pc.interrupts_enabled);
}

// XmsDirectCall against a driver that keeps DS, SS, SP and BP and changes
// every other general register, ES and the flags: the program goes on.
TEST(GateDirectCall, ProgramRunsOnAfterADriverThatChangesWhatItMay) {
  GateRun run;
  RegisterPack found = {};
  RunGates(run, "D", nullptr, [&](RegisterPack& regs) {
    found = regs;
    regs.EAX = kDirectEax;
    regs.EBX = kDirectEbx;
    regs.ECX = 0xDEAD0001;
    regs.EDX = 0xDEAD0002;
    regs.ESI = 0xDEAD0003;
    regs.EDI = 0xDEAD0004;
    regs.ES = 0x1234;
    regs.EFLAGS |= 0x0CD5;  // every arithmetic flag, DF and OF set
  });
  ASSERT_TRUE(run.result.Clean()) << run.result.fault;
  EXPECT_EQ(found.AH, 0x07);
  ASSERT_EQ(run.pc.console.out.bytes.size(), sizeof(DirectReport));
  DirectReport report;
  std::memcpy(&report, run.pc.console.out.bytes.data(), sizeof report);
  EXPECT_EQ(report.ax, uint16_t(kDirectEax));
  EXPECT_EQ(report.bl, uint8_t(kDirectEbx));
  EXPECT_EQ(report.es_is_ds, 1);
  EXPECT_EQ(report.df_clear, 1);
  EXPECT_EQ(report.kept, 1);
  EXPECT_EQ(report.copied, 1);
}

}  // namespace
