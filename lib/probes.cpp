#include "probes.h"

#include <stdint.h>

#include "kbc.h"
#include "machine.h"
#include "port92_gate.h"

namespace {

// 256 bytes are the vectors 00h..3Fh: on a running system these hold far
// pointers into DOS, the BIOS and drivers, which the bytes above 1 MB are
// most unlikely to repeat.
const uint16_t kCompareLength = 256;
const uint16_t kLowSegment = 0x0000;
const uint16_t kLowOffset = 0x0000;
// FFFF:0010 is physical 100000h, or 000000h when the line wraps.
const uint16_t kHighSegment = 0xFFFF;
const uint16_t kHighOffset = 0x0010;

}  // namespace

bool RealA20Enabled() {
  uint8_t low[kCompareLength];
  uint8_t high[kCompareLength];
  // Taken back to back with interrupts off, so that no handler can change
  // the vectors or the gate between the two copies.
  InterruptsOff();
  ReadMemory(kLowSegment, kLowOffset, low, kCompareLength);
  ReadMemory(kHighSegment, kHighOffset, high, kCompareLength);
  InterruptsOn();
  for (uint16_t i = 0; i < kCompareLength; ++i) {
    if (low[i] != high[i]) return true;
  }
  return false;
}

bool Ps2A20Enabled() { return (PortIn(kPort92) & kPort92A20) != 0; }

bool AtA20Enabled() {
  InterruptsOff();
  bool enabled = (KbcReadOutputPort() & kKbcOutA20) != 0;
  InterruptsOn();
  return enabled;
}
