// The call gates of the 16-bit DOS provider (gates.asm), in a unit of their
// own: the provider is a library, and a program that calls no gate links
// neither this unit nor the assembled gates.
#include <stddef.h>
#include <stdint.h>

#include "machine.h"

// gates.asm addresses the pack's fields by these offsets.
static_assert(offsetof(RegisterPack, EAX) == 0, "gate layout");
static_assert(offsetof(RegisterPack, EBX) == 4, "gate layout");
static_assert(offsetof(RegisterPack, ECX) == 8, "gate layout");
static_assert(offsetof(RegisterPack, EDX) == 12, "gate layout");
static_assert(offsetof(RegisterPack, EBP) == 16, "gate layout");
static_assert(offsetof(RegisterPack, ESI) == 20, "gate layout");
static_assert(offsetof(RegisterPack, EDI) == 24, "gate layout");
static_assert(offsetof(RegisterPack, EFLAGS) == 28, "gate layout");
static_assert(offsetof(RegisterPack, DS) == 32, "gate layout");
static_assert(offsetof(RegisterPack, ES) == 34, "gate layout");

// The gates keep every register and the flags; the pack's address in BX,
// the interrupt number in AL. The interrupt gate is called from inline
// code: the compiler passes a byte parameter of a called function on the
// stack, and widening the number into AX would change the flags.
extern "C" void InterruptGate();
static void CallInterruptGate(RegisterPack* pack, uint8_t number);
#pragma aux CallInterruptGate = \
    "call InterruptGate" \
    parm [bx] [al] modify exact [];
extern "C" void XmsGate(RegisterPack* pack);
#pragma aux XmsGate parm [bx] modify exact [];

void CallInterrupt(uint8_t number, RegisterPack& pack) { CallInterruptGate(&pack, number); }

void CallXmsEntry(RegisterPack& pack) { XmsGate(&pack); }
