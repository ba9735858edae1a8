#include "port92.h"

#include "board.h"
#include "pc.h"

namespace sim {

uint8_t Port92Read(const Port92& port) {
  return port.mode == Port92Mode::Absent ? 0xFF : port.value;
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
