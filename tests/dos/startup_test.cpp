// The start-up code of the DOS programs on an emulated CPU (unicorn), with
// DOS's loader and INT 21h played by the test: the processor check on each
// processor generation, and what a 386 hands to the program.
//
// Unicorn emulates a 386 or later. The older generations are modelled where
// they differ for the check, as the simulated PC has them (sim/processor.h):
// the FLAGS bits 12-15 that PUSHF stores (always 1 on an 8086, always 0 on a
// 286 in real mode) and the PE bit that SMSW shows (set in virtual-8086
// mode). Each run also records every instruction executed, so the test sees
// that nothing the modelled processor lacks (the rig's tables of what an
// 8086 and a 286 lack, rig/instruction_set.h) ran before the program gave up.

#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/pc_hardware.h"
#include "rig/instruction_set.h"
#include "sim/processor.h"

#ifndef A20_STARTCHK_EXE
#error "A20_STARTCHK_EXE must name STARTCHK.EXE"
#endif

namespace {

constexpr uint16_t kPspSegment = 0x0FF0;
constexpr uint16_t kLoadSegment = kPspSegment + 0x10;
constexpr uint32_t kMemorySize = 0x100000;
constexpr uint8_t kGarbage = 0xCC;

enum class Cpu { I8086, I80286, I386Virtual8086, I386 };

const char* CpuName(Cpu cpu) {
  switch (cpu) {
    case Cpu::I8086: return "I8086";
    case Cpu::I80286: return "I80286";
    case Cpu::I386Virtual8086: return "I386Virtual8086";
    case Cpu::I386: return "I386";
  }
  return "?";
}

struct Session {
  Cpu cpu;
  std::string tail;  // command tail text, without length byte and 0Dh
  std::string out;   // bytes written to handle 1
  std::string err;   // bytes written to handle 2
  int exit_code = -1;
  std::string fault;
  bool previous_was_pushf = false;
  int smsw_register = -1;  // SMSW ran before, into this register (ModRM order)
  bool exiting = false;
  // Instructions executed before the exit call that the modelled processor
  // does not have.
  std::vector<std::string> foreign;
};

uint16_t Reg16(uc_engine* uc, int reg) {
  uint16_t value = 0;
  uc_reg_read(uc, reg, &value);
  return value;
}

sim::Processor ProcessorOf(Cpu cpu) {
  sim::Processor processor;
  processor.cpu = cpu == Cpu::I8086     ? sim::Cpu::I8086
                  : cpu == Cpu::I80286  ? sim::Cpu::I80286
                                        : sim::Cpu::I80386;
  processor.v86 = cpu == Cpu::I386Virtual8086;
  return processor;
}

// The 16-bit registers in ModRM order (SMSW's destination).
const int kRegisters[8] = {UC_X86_REG_AX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_BX,
                           UC_X86_REG_SP, UC_X86_REG_BP, UC_X86_REG_SI, UC_X86_REG_DI};

void OnCode(uc_engine* uc, uint64_t address, uint32_t size, void* data) {
  Session& run = *static_cast<Session*>(data);
  // The modelled processor's answer replaces the 386's: the word that the
  // PUSHF before stored, the machine status word that SMSW loaded.
  // A 386 outside virtual-8086 mode is unicorn's own.
  const sim::Processor processor = ProcessorOf(run.cpu);
  if (run.cpu != Cpu::I386) {
    if (run.previous_was_pushf) {
      uint32_t top = Linear(Reg16(uc, UC_X86_REG_SS), Reg16(uc, UC_X86_REG_SP));
      uint16_t pushed;
      uc_mem_read(uc, top, &pushed, 2);
      pushed = sim::PushedFlags(processor, pushed);
      uc_mem_write(uc, top, &pushed, 2);
    }
    if (run.smsw_register >= 0) {
      uint16_t word = sim::MachineStatusWord(processor);
      uc_reg_write(uc, kRegisters[run.smsw_register], &word);
    }
  }
  uint8_t code[16] = {};
  size_t length = size < sizeof code ? size : sizeof code;
  uc_mem_read(uc, address, code, length);
  run.previous_was_pushf = code[0] == 0x9C;
  run.smsw_register = rig::IsSmswToRegister(code, length) ? code[2] & 7 : -1;
  bool foreign = run.cpu == Cpu::I8086    ? rig::BeyondThe8086(code, length)
                 : run.cpu == Cpu::I80286 ? rig::BeyondThe286(code, length)
                                          : false;
  if (foreign && !run.exiting) {
    char text[64];
    snprintf(text, sizeof text, "%05X: %02X %02X %02X", unsigned(address), code[0],
             code[1], code[2]);
    run.foreign.push_back(text);
  }
}

void OnInterrupt(uc_engine* uc, uint32_t number, void* data) {
  Session& run = *static_cast<Session*>(data);
  uint16_t ax = Reg16(uc, UC_X86_REG_AX);
  if (number != 0x21) {
    run.fault = "unexpected INT " + std::to_string(number);
    uc_emu_stop(uc);
    return;
  }
  uint8_t function = uint8_t(ax >> 8);
  if (function == 0x40) {
    uint16_t handle = Reg16(uc, UC_X86_REG_BX);
    uint16_t count = Reg16(uc, UC_X86_REG_CX);
    std::string bytes(count, '\0');
    uc_mem_read(uc, Linear(Reg16(uc, UC_X86_REG_DS), Reg16(uc, UC_X86_REG_DX)),
                bytes.data(), count);
    (handle == 2 ? run.err : run.out) += bytes;
    uc_reg_write(uc, UC_X86_REG_AX, &count);
    uint32_t eflags;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &eflags);
    eflags &= ~1u;  // CF clear: success
    uc_reg_write(uc, UC_X86_REG_EFLAGS, &eflags);
    // The old-processor path writes just before it exits: count the write
    // and the exit as the end of the checked instructions.
    if (handle == 2) run.exiting = true;
  } else if (function == 0x4C) {
    run.exit_code = ax & 0xFF;
    uc_emu_stop(uc);
  } else {
    run.fault = "unexpected DOS function " + std::to_string(function);
    uc_emu_stop(uc);
  }
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Loads the EXE as DOS does (image at the load segment, CS:IP and SS:SP
// relative to it, DS = ES = PSP) into memory filled with garbage, and runs
// it to its exit call.
void Execute(Session& run) {
  std::vector<uint8_t> exe = ReadFile(A20_STARTCHK_EXE);
  ASSERT_GE(exe.size(), 32u);
  auto word = [&](size_t at) { return uint16_t(exe[at] | exe[at + 1] << 8); };
  uint32_t header = word(8) * 16u;

  uc_engine* uc = nullptr;
  ASSERT_EQ(uc_open(UC_ARCH_X86, UC_MODE_16, &uc), UC_ERR_OK);
  ASSERT_EQ(uc_mem_map(uc, 0, kMemorySize, UC_PROT_ALL), UC_ERR_OK);
  std::vector<uint8_t> garbage(kMemorySize, kGarbage);
  uc_mem_write(uc, 0, garbage.data(), garbage.size());

  uint8_t psp[256] = {0xCD, 0x20};
  ASSERT_LE(run.tail.size(), 126u);
  psp[0x80] = uint8_t(run.tail.size());
  for (size_t i = 0; i < run.tail.size(); ++i) psp[0x81 + i] = uint8_t(run.tail[i]);
  psp[0x81 + run.tail.size()] = 0x0D;
  uc_mem_write(uc, Linear(kPspSegment, 0), psp, sizeof psp);
  uc_mem_write(uc, Linear(kLoadSegment, 0), exe.data() + header, exe.size() - header);
  // Each relocation adds the load segment to a word of the image, as DOS's
  // loader does (the start-up loads DGROUP through one).
  for (uint16_t i = 0; i < word(6); ++i) {
    size_t at = word(0x18) + 4u * i;
    uint32_t target = Linear(uint16_t(kLoadSegment + word(at + 2)), word(at));
    uint16_t value;
    uc_mem_read(uc, target, &value, 2);
    value = uint16_t(value + kLoadSegment);
    uc_mem_write(uc, target, &value, 2);
  }

  uint16_t cs = kLoadSegment + word(0x16), ip = word(0x14);
  uint16_t ss = kLoadSegment + word(0x0E), sp = word(0x10);
  uint16_t ds = kPspSegment;
  uc_reg_write(uc, UC_X86_REG_CS, &cs);
  uc_reg_write(uc, UC_X86_REG_SS, &ss);
  uc_reg_write(uc, UC_X86_REG_SP, &sp);
  uc_reg_write(uc, UC_X86_REG_DS, &ds);
  uc_reg_write(uc, UC_X86_REG_ES, &ds);
  // Garbage in the upper halves, which the start-up code must not trust.
  uint32_t dirty = 0xA5A50000;
  for (int reg : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                  UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP}) {
    uc_reg_write(uc, reg, &dirty);
  }
  uint32_t esp = dirty | sp;
  uc_reg_write(uc, UC_X86_REG_ESP, &esp);

  uc_hook code_hook, interrupt_hook;
  uc_hook_add(uc, &code_hook, UC_HOOK_CODE, reinterpret_cast<void*>(OnCode), &run, 1, 0);
  uc_hook_add(uc, &interrupt_hook, UC_HOOK_INTR, reinterpret_cast<void*>(OnInterrupt),
              &run, 1, 0);
  uc_err err = uc_emu_start(uc, Linear(cs, ip), kMemorySize, 0, 2000000);
  if (err != UC_ERR_OK) run.fault = uc_strerror(err);
  uc_close(uc);
}

struct CpuCase {
  Cpu cpu;
  bool runs_program;
};

void PrintTo(const CpuCase& c, std::ostream* os) { *os << CpuName(c.cpu); }

class StartupTest : public testing::TestWithParam<CpuCase> {};

TEST_P(StartupTest, ProcessorCheck) {
  Session run;
  run.cpu = GetParam().cpu;
  run.tail = " Tail  check";
  Execute(run);
  ASSERT_EQ(run.fault, "");
  if (GetParam().runs_program) {
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "BSS zero\r\nsmall model\r\ntail  Tail  check\r\n");
  } else {
    EXPECT_EQ(run.err, "This program needs an 80386 or later processor.\r\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.foreign.empty())
        << "first instruction the " << CpuName(run.cpu) << " lacks: " << run.foreign[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, StartupTest,
                         testing::Values(CpuCase{Cpu::I8086, false},
                                         CpuCase{Cpu::I80286, false},
                                         CpuCase{Cpu::I386Virtual8086, true},
                                         CpuCase{Cpu::I386, true}),
                         [](const testing::TestParamInfo<CpuCase>& row) {
                           return std::string(CpuName(row.param.cpu));
                         });

// The command tail reaches the program as DOS left it: empty, with runs of
// blanks, and at its longest.
class StartupTailTest : public testing::TestWithParam<std::string> {};

TEST_P(StartupTailTest, CopiedWhole) {
  Session run;
  run.cpu = Cpu::I386;
  run.tail = GetParam();
  Execute(run);
  ASSERT_EQ(run.fault, "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "BSS zero\r\nsmall model\r\ntail " + run.tail + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Tails, StartupTailTest,
                         testing::Values(std::string(), std::string(" E"),
                                         std::string("  a  b\tc "),
                                         std::string(" ") + std::string(125, 'x')));

}  // namespace
