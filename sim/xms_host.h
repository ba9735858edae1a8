// What stands behind a software interrupt and a far call on the simulated
// PC: DOS's multiplex interrupt and the XMS driver.
#pragma once

#include <string>

#include "pc.h"
#include "register_pack.h"

namespace sim {

// Runs INT n with the pack's registers; the pack's flags are in force
// during the call and the handler's flags come back in it.
void SoftwareInterrupt(Pc& pc, uint8_t number, RegisterPack& pack);

// A far call to target with the pack's registers.
void FarCall(Pc& pc, FarAddress target, RegisterPack& pack);

// The shortest driver code at an entry: a trap and a RETF (the rig's stub).
constexpr uint32_t kXmsEntryCodeBytes = 3;

// Where an XMS driver's entry can be while a program runs, one rule for both
// builds: DOS loads its device drivers below the program, between the BIOS
// data area and the program's PSP, or into the upper memory at
// C000:0000-EFFF:000F (upper memory blocks, or an emulator's own area:
// DOSBox-X's driver answers at C401:0010, DOSBox's at C83F:0010). Empty
// when the driver's code can be at entry; else why a far call there
// reaches no driver, as the fault of the run: "far
// call to 1000:0100, where no XMS driver can be: in the program's memory
// (its PSP at 1000:0000 up to 640 KiB)".
std::string XmsEntryFault(const Pc& pc, FarAddress entry);

}  // namespace sim
