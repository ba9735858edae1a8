// The processor of the simulated PC, as far as a program can tell one
// generation from another: the FLAGS bits 12-15 that PUSHF stores (always
// set on an 8086 or 8088, always clear on an 80286 in real mode, as POPF
// left them on an 80386), the machine status word that SMSW reads on an
// 80286 or later (bit 0, PE, set where a memory manager runs DOS in
// virtual 8086 mode), and the address bus: an 8086 has 20 address lines, so
// FFFF:0010 is 0000:0000 whatever any A20 gate does.
#pragma once

#include <cstdint>

namespace sim {

enum class Cpu : uint8_t { I8086, I80286, I80386 };

struct Processor {
  Cpu cpu = Cpu::I80386;
  bool v86 = false;  // the PE bit that SMSW shows (a V86 monitor does not trap SMSW)
};

// The FLAGS word PUSHF stores after POPF loaded `loaded`, on this processor.
uint16_t PushedFlags(const Processor& processor, uint16_t loaded);

// The machine status word SMSW reads (80286 and later).
uint16_t MachineStatusWord(const Processor& processor);

}  // namespace sim
