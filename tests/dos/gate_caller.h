// A caller with a known register state, for the test programs that check
// the call gates from the caller's side (gate_caller.asm): every register,
// DS, ES and EFLAGS loaded from GateCallerIn, the function called the way
// compiled code calls (first argument in AX, second in DX, which the call
// writes into GateCallerIn's EAX and EDX), and the state right after the
// return (flags first) recorded in GateCallerOut, with ESP before and
// after.
#pragma once

#include <stdint.h>

#include "register_pack.h"

extern "C" {
extern RegisterPack GateCallerIn;
extern RegisterPack GateCallerOut;
extern uint32_t GateCallerEspBefore;
extern uint32_t GateCallerEspAfter;

// Calls function(argument1, argument2) with the state of GateCallerIn.
void CallWithCallerState(uint16_t function, uint16_t argument1, uint16_t argument2);
}
#pragma aux CallWithCallerState parm [ax] [dx] [bx] modify exact [];
