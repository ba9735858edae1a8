// Port 92h, the PS/2 System Control Port A: bit 1 is the alternate ("fast")
// A20 gate, bit 0 the fast processor reset. A device record with its read
// and write handlers; its outputs go to the board (board.h).
#pragma once

#include <cstdint>

#include "pc_hardware.h"  // kPort92, kPort92A20, kPort92Reset

namespace sim {

struct Board;

// Present; absent (nothing decodes the port: reads FFh, writes go nowhere);
// or read-only (holds its byte, ignores writes).
enum class Port92Mode { Present, Absent, ReadOnly };

struct Port92 {
  Port92Mode mode = Port92Mode::Present;
  uint8_t value = 0x00;
};

uint8_t Port92Read(const Port92& port, const Board& board);
void Port92Write(Port92& port, Board& board, uint8_t value);

// What the port drives into the A20 gate: an absent port drives nothing.
bool Port92DrivesA20(const Port92& port);

}  // namespace sim
