// The 16-bit DOS provider's bare XMS call and tick count read, in forms a
// timed loop inlines: the load of AH and the far call, nothing saved,
// nothing stored. lib/
// xms_direct.h includes it by name; the Open Watcom build finds it here,
// the host build finds the simulated PC's own (sim/xms_inline_call.h).
#pragma once

#include <stdint.h>

#include "machine.h"

// A far call through XmsEntry (the driver returns with a RETF); AX and BL
// come straight back in their registers. The driver keeps DS, SS, SP and
// BP and may change every other general register, ES and the flags: all
// of them are named as changed, so the compiler keeps nothing in them
// across the call (the 16-bit code generator keeps no value in the upper
// halves of the 32-bit registers, which a #pragma cannot even name). An inline function's
// code is a barrier to memory accesses as well: the driver moves the A20
// gate, which changes what memory reads return.
//
// ES and the direction flag stay as the driver left them; the compiled
// code relies on a clear direction flag only in its string instructions,
// which a timed loop has none of between its calls: it sets both again
// once, with XmsCallsDone, after the loop, and first thing on a failure
// path.
// The answer as one number: AX in bits 0-15, BL in bits 16-23 (BH's bits
// above them are the driver's), so that the compiler keeps both in the
// registers the driver left them in.
uint32_t XmsRegistersInLoop(uint8_t function);
#pragma aux XmsRegistersInLoop = \
    "call dword ptr XmsEntry" \
    parm [ah] value [bx ax] modify [ax bx cx dx si di es];

void XmsCallsDoneCode();
#pragma aux XmsCallsDoneCode = \
    "push ds" \
    "pop es" \
    "cld" \
    modify exact [es];

// ES = DS and the direction flag clear again, as the start-up leaves them.
inline void XmsCallsDone() { XmsCallsDoneCode(); }

// The failure paths (lib/xms_direct.h) take BX as the driver left it (BL
// the code): each of the many call sites in the written-out loops is the
// call alone, skipped by one branch. (A byte register named as a
// parameter is not taken as written: the byte goes on the stack.)
#pragma aux xms_failure_path parm [bx];
#define XMS_FAILURE_PATH_ARGUMENTS __pragma("xms_failure_path")

// The BIOS tick count for a timed loop's look at the clock, inline: one
// 32-bit load on a 386 (the timer interrupt comes between instructions, so
// both halves belong to the same count), two word loads with interrupts
// held off between them on an older processor.
#if _M_IX86 >= 300
uint32_t TickCountInLoop();
#pragma aux TickCountInLoop = \
    "xor ax, ax" \
    "mov es, ax" \
    "mov eax, es:[46Ch]" \
    "mov edx, eax" \
    "shr edx, 16" \
    value [dx ax] modify exact [ax dx es];
#else
inline uint32_t TickCountInLoop() { return ReadTickCount(); }
#endif
