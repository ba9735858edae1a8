// The emulated processor (unicorn, real mode) and its registers as the rig
// reads and writes them: one by one, and as a RegisterPack for the host
// handlers.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <string>

#include "register_pack.h"

namespace rig {

class Processor {
 public:
  Processor();
  ~Processor();
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  // Null, with error() saying why, when unicorn could not start.
  uc_engine* uc() const { return uc_; }
  const std::string& error() const { return error_; }

  uint32_t Reg32(int id) const {
    uint32_t value = 0;
    uc_reg_read(uc_, id, &value);
    return value;
  }
  uint16_t Reg16(int id) const {
    uint16_t value = 0;
    uc_reg_read(uc_, id, &value);
    return value;
  }
  void SetReg32(int id, uint32_t value) { uc_reg_write(uc_, id, &value); }
  void SetReg16(int id, uint16_t value) { uc_reg_write(uc_, id, &value); }

  // One call of unicorn's for the whole pack, each way: the XMS driver's
  // trap reads and writes it at every call. WritePack writes everything
  // but EFLAGS, which the callers write as their return needs.
  RegisterPack ReadPack() const;
  void WritePack(const RegisterPack& pack);

  // What a far call's trap reads, in one call: the pack, and where the
  // call came from and its stack.
  struct CallRegisters {
    RegisterPack pack;
    uint16_t cs = 0, ip = 0, ss = 0, sp = 0;
  };
  CallRegisters ReadCall() const;
  // What a far return leaves, in one call: the pack, EFLAGS, and SP, CS,
  // EIP, in that order.
  void WriteReturn(const RegisterPack& pack, uint32_t eflags, uint16_t sp, uint16_t cs,
                   uint32_t eip);

  // A word into memory through the processor, so that code it has
  // translated from those bytes is translated again.
  void WriteWord(uint32_t linear, uint16_t value);

 private:
  uc_engine* uc_ = nullptr;
  std::string error_;
};

}  // namespace rig
