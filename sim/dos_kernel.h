// DOS's own code around the program: what DOS does at its start and at the
// entry of every INT 21h call, beyond the functions themselves.
//
// DOS loaded high (DOS=HIGH: its kernel in the HMA, above 1 MB) needs the
// A20 line on to run. Two kernels are modelled:
//
// High, as DOSBox-X's DOS: at its start it makes one local enable through
// the XMS driver and keeps it; at the entry of every INT 21h it looks at the
// line and, finding it off, makes another local enable before its code in
// the HMA runs. So a program's local disable that takes the driver's count
// to 0 switches the line off until its next DOS call, which switches it on
// again; a line switched off behind the driver (the 8042, port 92h) comes
// back only if the driver moves the gate at that enable (--xms-enable-gate).
//
// FreedosHigh, as FreeDOS's kernel: when it moves into the HMA it makes a
// local enable, a local disable and a local enable (checking that the HMA
// is reached after each enable; if not, it stays low), and keeps nothing
// else. Every program it starts (the shell, then the program) it starts
// with a local disable, since old packed programs need A20 off. At every
// entry into the kernel (INT 21h, the exit included) it compares 8 bytes at
// 0000:0000 with FFFF:0010 and, while they are the same (the memory wraps),
// makes a local enable and looks again: with a driver that cannot switch
// the line on, for ever. The simulated PC stops that retry after 65536
// enables as a machine fault that names it.
//
// Without an XMS driver DOS cannot load high and does nothing of this.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

struct Pc;

enum class DosPlace { Low, High, FreedosHigh };

struct DosKernel {
  DosPlace place = DosPlace::Low;  // as configured (DOS=)
  bool in_hma = false;        // where it ended up after its start
  uint32_t xms_enables = 0;   // local enables DOS made (its start's included)
  uint32_t xms_disables = 0;  // local disables DOS made
  // DOS has started a program that has not ended yet (the start of the
  // first one belongs to the machine's start).
  bool program_started = false;
};

// The local enables FreeDOS's kernel makes in one entry before the
// simulated PC calls the retry endless.
constexpr uint32_t kFreedosA20Retries = 65536;

// Everything between power-on and the program, after the machine is built:
// the XMS driver loads, then a V86 manager, then DOS starts (and, loaded
// high, starts the shell and the program as its kernel does). None of it is
// part of a run: its time, its port accesses and its BIOS calls are not
// kept. An empty string, or what stops the machine from starting.
std::string BootDos(Pc& pc);

// The entry of an INT 21h call (every function, the exit included).
void EnterDos(Pc& pc);

// A program's start and end, as a run begins and ends: after a program of
// a session has ended, the next one is started by the shell's EXEC call
// (an INT 21h: FreeDOS's kernel in the HMA makes its retry there) and the
// kernel's local disable before it jumps to the program. The first program
// after the machine's start was started with the machine.
void StartProgram(Pc& pc);
void EndProgram(Pc& pc);

}  // namespace sim
