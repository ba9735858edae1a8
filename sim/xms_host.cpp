#include "xms_host.h"

#include <cstdio>

#include "machine.h"

namespace sim {

void SoftwareInterrupt(Pc&, uint8_t number, RegisterPack&) {
  char text[64];
  std::snprintf(text, sizeof text, "no handler for INT %02Xh", number);
  RaiseFault(text);
}

void FarCall(Pc&, FarAddress target, RegisterPack&) {
  char text[64];
  std::snprintf(text, sizeof text, "far call to %04X:%04X where no code is",
                target.segment, target.offset);
  RaiseFault(text);
}

void ResetLibraryGlobals() { XmsEntry = FarAddress{0, 0}; }

}  // namespace sim

FarAddress XmsEntry = {0, 0};
