// What stands behind a software interrupt and a far call on the simulated
// PC: DOS's multiplex interrupt and the XMS driver.
#pragma once

#include "pc.h"
#include "register_pack.h"

namespace sim {

// Runs INT n with the pack's registers; the pack's flags are in force
// during the call and the handler's flags come back in it.
void SoftwareInterrupt(Pc& pc, uint8_t number, RegisterPack& pack);

// A far call to target with the pack's registers.
void FarCall(Pc& pc, FarAddress target, RegisterPack& pack);

}  // namespace sim
