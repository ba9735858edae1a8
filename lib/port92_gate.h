// Port 92h, the PS/2 System Control Port A: bit 1 is the alternate A20
// gate, bit 0 the fast processor reset.
#pragma once

#include <stdint.h>

#include "machine.h"
#include "pc_hardware.h"  // kPort92, kPort92A20, kPort92Reset

// Reads the port, sets or clears bit 1, clears bit 0 and writes the byte
// back; every other bit is written as it was read. Static inline: each
// program gets a copy of its own that the compiler may call as it likes,
// which keeps TALMORE.EXE at the size it had with a private copy.
static inline void Port92SetA20(bool enable) {
  uint8_t value = PortIn(kPort92);
  value = enable ? uint8_t(value | kPort92A20) : uint8_t(value & ~kPort92A20);
  PortOut(kPort92, uint8_t(value & ~kPort92Reset));
}
