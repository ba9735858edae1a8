#include <iterator>

#include "processor.h"

namespace rig {

Processor::Processor() {
  uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &uc_);
  if (err != UC_ERR_OK) {
    uc_ = nullptr;
    error_ = std::string("cannot start the emulated processor: ") + uc_strerror(err);
  }
}

Processor::~Processor() {
  if (uc_ != nullptr) uc_close(uc_);
}

RegisterPack Processor::ReadPack() const {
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

void Processor::WritePack(const RegisterPack& pack) {
  int ids[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBP,
               UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_DS,  UC_X86_REG_ES};
  const void* values[] = {&pack.EAX, &pack.EBX, &pack.ECX, &pack.EDX, &pack.EBP,
                          &pack.ESI, &pack.EDI, &pack.DS,  &pack.ES};
  static_assert(std::size(ids) == std::size(values), "one place for each register");
  uc_reg_write_batch(uc_, ids, const_cast<void* const*>(values), int(std::size(ids)));
}

Processor::CallRegisters Processor::ReadCall() const {
  CallRegisters call;
  RegisterPack& pack = call.pack;
  int ids[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
               UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EFLAGS,
               UC_X86_REG_DS,  UC_X86_REG_ES,  UC_X86_REG_CS,  UC_X86_REG_IP,
               UC_X86_REG_SS,  UC_X86_REG_SP};
  void* values[] = {&pack.EAX, &pack.EBX, &pack.ECX,    &pack.EDX, &pack.EBP,
                    &pack.ESI, &pack.EDI, &pack.EFLAGS, &pack.DS,  &pack.ES,
                    &call.cs,  &call.ip,  &call.ss,     &call.sp};
  static_assert(std::size(ids) == std::size(values), "one place for each register");
  uc_reg_read_batch(uc_, ids, values, int(std::size(ids)));
  return call;
}

void Processor::WriteReturn(const RegisterPack& pack, uint32_t eflags, uint16_t sp,
                            uint16_t cs, uint32_t eip) {
  int ids[] = {UC_X86_REG_EAX, UC_X86_REG_EBX,    UC_X86_REG_ECX, UC_X86_REG_EDX,
               UC_X86_REG_EBP, UC_X86_REG_ESI,    UC_X86_REG_EDI, UC_X86_REG_DS,
               UC_X86_REG_ES,  UC_X86_REG_EFLAGS, UC_X86_REG_SP,  UC_X86_REG_CS,
               UC_X86_REG_EIP};
  const void* values[] = {&pack.EAX, &pack.EBX, &pack.ECX, &pack.EDX, &pack.EBP,
                          &pack.ESI, &pack.EDI, &pack.DS,  &pack.ES,  &eflags,
                          &sp,       &cs,       &eip};
  static_assert(std::size(ids) == std::size(values), "one place for each register");
  uc_reg_write_batch(uc_, ids, const_cast<void* const*>(values), int(std::size(ids)));
}

void Processor::WriteWord(uint32_t linear, uint16_t value) {
  uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  uc_mem_write(uc_, linear, bytes, 2);
}

}  // namespace rig
