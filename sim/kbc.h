// The 8042 keyboard controller of the simulated PC.
#pragma once

#include <cstdint>

namespace sim {

struct Pc;

struct Kbc {
  // The output port: bit 0 drives the processor reset line (0 = reset),
  // bit 1 the A20 gate. A running AT reads DDh with A20 off.
  uint8_t output_port = 0xDD;
};

uint8_t KbcRead(Pc& pc, uint16_t port);
void KbcWrite(Pc& pc, uint16_t port, uint8_t value);

}  // namespace sim
