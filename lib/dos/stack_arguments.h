// Forced into every C++ unit of the g++ DOS build (cmake/DosProgram.cmake),
// ahead of its own first line. The compiled code passes its first three
// arguments in EAX, EDX and ECX (-mregparm=3: smaller call sites, no
// stack cleanup after each call), but the call gates are assembly
// (gates.S) that finds its arguments in 32-bit stack slots, and XmsCall is
// called from assembly too (the DOS test programs' caller of known state).
// These declarations come first, so every later one (machine.h, gates.h)
// takes the stack convention from them; a gate whose signature changes
// without this file is caught by RIGGATES and GATETEST, whose callers push
// the arguments.
#pragma once

#include <stdint.h>

#define A20_STACK_ARGUMENTS __attribute__((cdecl, regparm(0)))

struct RegisterPack;

A20_STACK_ARGUMENTS void CallInterrupt(uint8_t number, RegisterPack& pack);
A20_STACK_ARGUMENTS void CallXmsEntry(RegisterPack& pack);
A20_STACK_ARGUMENTS void XmsCall(RegisterPack& pack);
