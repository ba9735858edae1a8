// The rig's processor is a 386 (unicorn). The simulated PC can have an
// 8086 or a 286, or run the program as a V86 task (sim/processor.h): where
// they differ for a program that tells them apart, the modelled answer
// replaces the 386's right after the instruction, before the next one
// runs. PUSHF's word: FLAGS bits 12-15 as the modelled processor stores
// them. SMSW into a register: the modelled machine status word (the PE bit
// of a V86 task). The 8086's 20 address lines are the memory map's
// (sim::MemoryA20).
#include <unicorn/unicorn.h>

#include "internal.h"
#include "rig.h"

namespace rig {

namespace {

constexpr uint8_t kOpPushf = 0x9C;

// The 16-bit registers in ModRM order.
const int kRegisters[8] = {UC_X86_REG_AX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_BX,
                           UC_X86_REG_SP, UC_X86_REG_BP, UC_X86_REG_SI, UC_X86_REG_DI};

}  // namespace

void Rig::ModelOlderProcessor(uint32_t physical) {
  const sim::Processor processor = sim::ProcessorSeen(pc_);
  if (pushed_flags_) {
    // The stack lies in the first megabyte, in the PC's own memory.
    uint32_t top = Linear(cpu_.Reg16(UC_X86_REG_SS), cpu_.Reg16(UC_X86_REG_SP));
    if (top + 1 < pc_.memory.size()) {
      uint16_t pushed = uint16_t(pc_.memory[top] | (pc_.memory[top + 1] << 8));
      cpu_.WriteWord(top, sim::PushedFlags(processor, pushed));
    }
  }
  if (smsw_register_ >= 0) {
    cpu_.SetReg16(kRegisters[smsw_register_], sim::MachineStatusWord(processor));
  }
  pushed_flags_ = false;
  smsw_register_ = -1;
  bool modelled = processor.cpu != sim::Cpu::I80386 || processor.v86;
  if (!modelled || physical + 2 >= pc_.memory.size()) return;
  const uint8_t* code = &pc_.memory[physical];
  pushed_flags_ = code[0] == kOpPushf;
  if (IsSmswToRegister(code, 3)) smsw_register_ = code[2] & 7;
}

}  // namespace rig
