#include "port92.h"

#include "board.h"
#include "pc.h"

namespace sim {

// A present port reads its A20 bit as the board reads it back; a
// read-only one holds its byte whatever the gate does.
uint8_t Port92Read(const Pc& pc) {
  const Port92& port = pc.port92;
  if (port.mode == Port92Mode::Absent) return 0xFF;
  if (port.mode == Port92Mode::ReadOnly) return port.value;
  uint8_t others = port.value & uint8_t(~kPort92A20);
  return ReadBackA20(pc, Port92DrivesA20(port)) ? others | kPort92A20 : others;
}

void Port92Write(Pc& pc, uint8_t value) {
  if (pc.port92.mode != Port92Mode::Present) return;
  pc.port92.value = value;
  DriveA20(pc, A20Input::Port92, Port92DrivesA20(pc.port92));
  // The fast reset pulses the processor's reset line whenever bit 0 is
  // written as 1.
  if (value & kPort92Reset) PullReset(pc, "port 92h bit 0");
}

bool Port92DrivesA20(const Port92& port) {
  return port.mode != Port92Mode::Absent && (port.value & kPort92A20) != 0;
}

}  // namespace sim
