#include "xms_host.h"

#include <cstdio>

#include "xms_driver.h"

namespace sim {

namespace {

constexpr uint8_t kMultiplexInterrupt = 0x2F;
constexpr uint8_t kBiosSystemInterrupt = 0x15;

// The called code runs with the interrupt flag of the pack, as the gate's
// POPFD leaves it; afterwards the gate gives the caller its own flag back. A
// timer interrupt that came while the flag was off is served the moment it
// is on again.
void LoadInterruptFlag(Pc& pc, bool enabled) {
  if (pc.interrupts_enabled != enabled) SetInterruptFlag(pc, enabled);
}

}  // namespace

void SoftwareInterrupt(Pc& pc, uint8_t number, RegisterPack& pack) {
  if (number != kMultiplexInterrupt && number != kBiosSystemInterrupt) {
    char text[64];
    std::snprintf(text, sizeof text, "no handler for INT %02Xh", number);
    RaiseFault(text);
  }
  bool caller_interrupts = pc.interrupts_enabled;
  LoadInterruptFlag(pc, (pack.EFLAGS & kFlagInterrupt) != 0);
  if (number == kBiosSystemInterrupt) {
    BiosSystemInterrupt(pc, pack);
  } else {
    XmsMultiplex(pc, pack);
  }
  LoadInterruptFlag(pc, caller_interrupts);
}

void FarCall(Pc& pc, FarAddress target, RegisterPack& pack) {
  if (!XmsReaches(pc, target)) {
    char text[64];
    std::snprintf(text, sizeof text, "far call to %04X:%04X where no code is",
                  target.segment, target.offset);
    RaiseFault(text);
  }
  bool caller_interrupts = pc.interrupts_enabled;
  LoadInterruptFlag(pc, (pack.EFLAGS & kFlagInterrupt) != 0);
  XmsEntryCall(pc, pack);
  // The driver's own port I/O goes over the same board as the program's.
  StopIfReset(pc);
  LoadInterruptFlag(pc, caller_interrupts);
}

}  // namespace sim
