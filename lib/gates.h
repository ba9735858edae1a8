// The call gate that every driver call with a register pack goes through.
// CallInterrupt, CallXmsEntry and GetFlags themselves are machine services
// (machine.h).
#pragma once

#include "machine.h"
#include "register_pack.h"

// Calls the XMS driver at XmsEntry with the caller's own flags: the low 16
// bits of the pack's EFLAGS become the current FLAGS and the high 16 bits
// zero, so the driver runs with the caller's interrupt and direction flags.
// Afterwards the pack holds what the driver returned, its flags included.
// XmsEntry must not be nil.
void XmsCall(RegisterPack& pack);
