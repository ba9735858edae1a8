// The traps: where the processor hands the registers to host code. A stub
// is the trap, INT FFh, then the real return: IRET for a vector's stand-in,
// RETF for a far-call target. The rig knows each trap by its address, so a
// program's own INT FFh is an ordinary interrupt.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "memory_map.h"
#include "register_pack.h"

namespace rig {

// Host code standing in for an interrupt handler or a far-called routine.
// It finds the registers as the called code would find them (for an
// interrupt: EFLAGS as the INT instruction found them, that is the FLAGS
// image on the stack) and leaves them as that code would return them (for
// an interrupt, the low 16 bits of EFLAGS go into the image that IRET
// pops; the upper half stays in the processor).
using HostHandler = std::function<void(RegisterPack& registers)>;

constexpr uint8_t kTrap[2] = {0xCD, 0xFF};
constexpr uint32_t kStubBytes = 3;

enum class TrapKind { Interrupt, FarCall };

struct Trap {
  TrapKind kind;
  uint8_t number;       // TrapKind::Interrupt
  HostHandler handler;  // TrapKind::FarCall; empty: the XMS driver
  Place place;          // where the stub's instructions count
};

class Traps {
 public:
  // Writes the stub (the trap and last_instruction) at linear into the
  // memory and makes it code of the trap's place.
  void PlaceStub(sim::Pc& pc, MemoryMap& map, uint32_t linear, uint8_t last_instruction,
                 Trap trap);
  // The trap whose stub begins at linear, or null.
  const Trap* At(uint32_t linear) const {
    auto found = traps_.find(linear);
    return found == traps_.end() ? nullptr : &found->second;
  }

  // A test's own handler for an interrupt, in place of what the stand-in
  // serves; null for none.
  void SetInterruptHandler(uint8_t number, HostHandler handler) {
    interrupt_handlers_[number] = std::move(handler);
  }
  const HostHandler* InterruptHandler(uint8_t number) const {
    auto found = interrupt_handlers_.find(number);
    return found == interrupt_handlers_.end() ? nullptr : &found->second;
  }

 private:
  std::map<uint32_t, Trap> traps_;  // by linear address of the stub
  std::map<uint8_t, HostHandler> interrupt_handlers_;
};

}  // namespace rig
