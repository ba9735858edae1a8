// Finding the XMS driver through the DOS multiplex interrupt and the four
// lines that report it.
#pragma once

#include "register_pack.h"

// Clears the pack, runs the installation check (INT 2Fh, AX = 4300h) and,
// when AL comes back 80h, fetches the entry point (AX = 4310h, ES:BX) into
// XmsEntry, calls function 00h and writes
//   XMS Function Addr: 0FE1:0010
//   XMS Version: 03.00h (3.0)
//   Driver Version: 3.95 (03.5Fh)
//   HMA: Present
// Returns true with XmsEntry set, and the pack as function 00h left it.
//
// Without a driver it writes "No XMS Driver", leaves XmsEntry nil and
// returns false. A driver that passes the check but hands back the entry
// 0000:0000 is treated the same way after its address line: a far call
// there would run the interrupt vectors as code.
bool ReportXmsDriver(RegisterPack& pack);
