#include "port92.h"

#include "board.h"

namespace sim {

// A present port reads its A20 bit as the board reads it back; a
// read-only one holds its byte whatever the gate does.
uint8_t Port92Read(const Port92& port, const Board& board) {
  if (port.mode == Port92Mode::Absent) return 0xFF;
  if (port.mode == Port92Mode::ReadOnly) return port.value;
  uint8_t others = port.value & uint8_t(~kPort92A20);
  return ReadBackA20(board, Port92DrivesA20(port)) ? others | kPort92A20 : others;
}

void Port92Write(Port92& port, Board& board, uint8_t value) {
  if (port.mode != Port92Mode::Present) return;
  port.value = value;
  DriveA20(board, A20Input::Port92, Port92DrivesA20(port));
  // The fast reset pulses the processor's reset line whenever bit 0 is
  // written as 1.
  if (value & kPort92Reset) PullReset(board, "port 92h bit 0");
}

bool Port92DrivesA20(const Port92& port) {
  return port.mode != Port92Mode::Absent && (port.value & kPort92A20) != 0;
}

}  // namespace sim
