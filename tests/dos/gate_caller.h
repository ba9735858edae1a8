// A caller with a known register state, for the test programs that check
// the call gates from the caller's side: every register, DS, ES and EFLAGS
// loaded from GateCallerIn, the function called the way compiled code calls
// (32-bit cdecl slots, CALLL), and the state right after the return (flags
// first) recorded in GateCallerOut, with ESP before and after.
#pragma once

#include <stdint.h>

#include "register_pack.h"

extern "C" {
// Read and written by the assembly through CS (= DS in the tiny model),
// since DS and ES hold the caller's test values around the call.
extern RegisterPack GateCallerIn;
extern RegisterPack GateCallerOut;
extern uint32_t GateCallerEspBefore;
extern uint32_t GateCallerEspAfter;

// Calls function(argument1, argument2) with the state of GateCallerIn; its
// own arguments, like the gates', are on the stack (stack_arguments.h).
A20_STACK_ARGUMENTS void CallWithCallerState(uint32_t function, uint32_t argument1, uint32_t argument2);
}
