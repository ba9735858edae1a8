// The processor's registers as the rig reads and writes them: one by one,
// as a RegisterPack for the host handlers, and words on the stack.
#include "rig.h"

#include "internal.h"

namespace rig {

uint32_t Rig::Reg32(int id) {
  uint32_t value = 0;
  uc_reg_read(uc_, id, &value);
  return value;
}

uint16_t Rig::Reg16(int id) {
  uint16_t value = 0;
  uc_reg_read(uc_, id, &value);
  return value;
}

void Rig::SetReg32(int id, uint32_t value) { uc_reg_write(uc_, id, &value); }
void Rig::SetReg16(int id, uint16_t value) { uc_reg_write(uc_, id, &value); }

RegisterPack Rig::ReadPack() {
  RegisterPack pack;
  pack.EAX = Reg32(UC_X86_REG_EAX);
  pack.EBX = Reg32(UC_X86_REG_EBX);
  pack.ECX = Reg32(UC_X86_REG_ECX);
  pack.EDX = Reg32(UC_X86_REG_EDX);
  pack.EBP = Reg32(UC_X86_REG_EBP);
  pack.ESI = Reg32(UC_X86_REG_ESI);
  pack.EDI = Reg32(UC_X86_REG_EDI);
  pack.EFLAGS = Reg32(UC_X86_REG_EFLAGS);
  pack.DS = Reg16(UC_X86_REG_DS);
  pack.ES = Reg16(UC_X86_REG_ES);
  return pack;
}

// Everything but EFLAGS, which the callers write as their return needs.
void Rig::WritePack(const RegisterPack& pack) {
  SetReg32(UC_X86_REG_EAX, pack.EAX);
  SetReg32(UC_X86_REG_EBX, pack.EBX);
  SetReg32(UC_X86_REG_ECX, pack.ECX);
  SetReg32(UC_X86_REG_EDX, pack.EDX);
  SetReg32(UC_X86_REG_EBP, pack.EBP);
  SetReg32(UC_X86_REG_ESI, pack.ESI);
  SetReg32(UC_X86_REG_EDI, pack.EDI);
  SetReg16(UC_X86_REG_DS, pack.DS);
  SetReg16(UC_X86_REG_ES, pack.ES);
}

uint16_t Rig::ReadWord(uint32_t linear) {
  uint8_t bytes[2] = {0, 0};
  uc_mem_read(uc_, linear, bytes, 2);
  return uint16_t(bytes[0] | (bytes[1] << 8));
}

void Rig::WriteWord(uint32_t linear, uint16_t value) {
  uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  uc_mem_write(uc_, linear, bytes, 2);
}

std::string Rig::Where() {
  uint16_t cs = Reg16(UC_X86_REG_CS);
  return Format("%04X:%04X", cs, uint16_t(last_address_ - uint32_t(cs) * 16));
}

}  // namespace rig
