#include "port92_gate.h"

#include "machine.h"

void Port92SetA20(bool enable) {
  uint8_t value = PortIn(kPort92);
  value = enable ? uint8_t(value | kPort92A20) : uint8_t(value & ~kPort92A20);
  PortOut(kPort92, uint8_t(value & ~kPort92Reset));
}
