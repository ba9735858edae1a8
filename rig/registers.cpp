// The processor's registers as the rig reads and writes them: one by one,
// as a RegisterPack for the host handlers, and words on the stack.
#include "rig.h"

#include <iterator>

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

// One call of unicorn's for the whole pack, each way: the XMS driver's
// trap reads and writes it at every call.
RegisterPack Rig::ReadPack() {
  RegisterPack pack;
  int ids[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX,    UC_X86_REG_EDX,
               UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI,    UC_X86_REG_EFLAGS,
               UC_X86_REG_DS,  UC_X86_REG_ES};
  void* values[] = {&pack.EAX, &pack.EBX, &pack.ECX,    &pack.EDX, &pack.EBP,
                    &pack.ESI, &pack.EDI, &pack.EFLAGS, &pack.DS,  &pack.ES};
  static_assert(std::size(ids) == std::size(values), "one place for each register");
  uc_reg_read_batch(uc_, ids, values, int(std::size(ids)));
  return pack;
}

// Everything but EFLAGS, which the callers write as their return needs.
void Rig::WritePack(const RegisterPack& pack) {
  int ids[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBP,
               UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_DS,  UC_X86_REG_ES};
  const void* values[] = {&pack.EAX, &pack.EBX, &pack.ECX, &pack.EDX, &pack.EBP,
                          &pack.ESI, &pack.EDI, &pack.DS,  &pack.ES};
  static_assert(std::size(ids) == std::size(values), "one place for each register");
  uc_reg_write_batch(uc_, ids, const_cast<void* const*>(values), int(std::size(ids)));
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
