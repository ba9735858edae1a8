// HimemX 3.39's code, as the XMS driver of the simulated PC (--xms=himemx):
// XMS 3.00, driver revision 3.39 (0327h), an HMA, a local enable count.
//
// Its A20 test is a look at the memory, not at a gate: 16 bytes at
// 0000:0010 against FFFF:0020, the same bytes when the address wraps.
// - 05h: the count goes up first; only the enable that takes it from 0
//   switches the line on, and answers 82h when the memory still wraps (the
//   count stays up); every later one answers success and touches nothing.
// - 06h: at count 0, 82h. Otherwise the count goes down; while it is above
//   0, 94h and nothing moves; at 0 the line is switched off and the answer
//   is success when the memory wraps, 94h when it does not.
// - 07h: the memory test.
// - 03h, 04h: switch at once (04h: 94h while a local enable is counted).
// Its switching routine is chosen at load (/METHOD:): with none given, a
// line already on at load means "always on" (a routine that switches
// nothing); otherwise it tries port 92h when INT 15h 2403h claims it (the
// "fast" routine), the 8042, the BIOS (when 2402h answers) and port 92h
// once more, each kept only when it switched the line off and on and off
// again; with none that works the driver does not install.
// - 8042: D1h, DDh or DFh, then command FFh, waiting before each byte and
//   at the end until the controller has taken it (65536 status reads).
// - fast: port 92h read; written back with bit 1 changed (bit 0 as read)
//   only when the bit is not yet as asked, then read until it is.
// - BIOS: INT 15h 2400h or 2401h.
#pragma once

#include "register_pack.h"

namespace sim {

struct Pc;

// The driver's code for the function in AH (00h: the driver's version
// fields, answered by xms_driver.cpp for every model).
void HimemxFunction(Pc& pc, RegisterPack& pack);

// The driver's load: picks the routine. False when it finds none.
bool LoadHimemx(Pc& pc);

// Its A20 test: true when the memory above 1 MB does not wrap to 0.
bool HimemxSeesA20(const Pc& pc);

}  // namespace sim
