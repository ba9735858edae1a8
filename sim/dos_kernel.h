// DOS's own code around the program: what DOS does at its start and at the
// entry of every INT 21h call, beyond the functions themselves.
//
// DOS loaded high (DOS=HIGH: its kernel in the HMA, above 1 MB) needs the
// A20 line on to run. At its start it makes one local enable through the
// XMS driver and keeps it; at the entry of every INT 21h it looks at the
// line and, finding it off, makes another local enable before its code in
// the HMA runs. So a program's local disable that takes the driver's count
// to 0 switches the line off until its next DOS call, which switches it on
// again; a line switched off behind the driver (the 8042, port 92h) comes
// back only if the driver moves the gate at that enable (--xms-enable-gate).
// Without an XMS driver DOS cannot load high and does nothing of this.
#pragma once

#include <cstdint>

namespace sim {

struct Pc;

struct DosKernel {
  bool high = false;          // DOS=HIGH
  uint32_t xms_enables = 0;   // local enables DOS made (its start's included)
};

// DOS's start, after the machine is built: loaded high, it makes its local
// enable. That happens before any program runs: its time and the driver's
// port accesses are not part of a run.
void StartDos(Pc& pc);

// The entry of an INT 21h call (every function, the exit included).
void EnterDos(Pc& pc);

}  // namespace sim
