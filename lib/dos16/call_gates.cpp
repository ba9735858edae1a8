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
// the interrupt number in AL (a byte register as the first of two
// parameters is not taken as written: AX is).
extern "C" void InterruptGate(uint8_t number, RegisterPack* pack);
#pragma aux InterruptGate parm [ax] [bx] modify exact [];
extern "C" void XmsGate(RegisterPack* pack);
#pragma aux XmsGate parm [bx] modify exact [];

void CallInterrupt(uint8_t number, RegisterPack& pack) { InterruptGate(number, &pack); }

void CallXmsEntry(RegisterPack& pack) { XmsGate(&pack); }
