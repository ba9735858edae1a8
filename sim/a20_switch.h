// How code below the program (the XMS driver, the BIOS's A20 service)
// switches the A20 line: by port I/O through the devices' own handlers, as
// that code does on a PC. The accesses are made as `by`, so they are traced
// apart from the program's; their time is part of the caller's cost, except
// that every status read a busy 8042 makes the code repeat is one more bus
// cycle.
#pragma once

#include "pc.h"

namespace sim {

// Status reads until the 8042 has taken the last byte written to it (input
// buffer empty), at most 65536, as a 16-bit LOOP counts; every read after
// the first is one more bus cycle of the caller's.
void WaitKbcInputEmpty(Pc& pc, BusMaster by);

// Command D1h and DFh or DDh (the output port byte such code writes: every
// other line as a running AT holds it, the reset line high), each after the
// 8042 has taken the last byte; then a wait until it has taken this one
// too, so the line has moved before the caller checks it. Each wait gives
// up after 65536 status reads, as a 16-bit LOOP counts.
void SwitchA20ByKbc(Pc& pc, BusMaster by, bool on);

// Port 92h read, bit 1 changed, written back with bit 0 as 0, since a 1
// there resets the processor. An absent or read-only port does not take it.
void SwitchA20ByPort92(Pc& pc, BusMaster by, bool on);

}  // namespace sim
