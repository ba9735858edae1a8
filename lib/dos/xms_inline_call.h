// The DOS provider's bare XMS call, in a form a timed loop inlines: two
// instructions and the driver, nothing saved, nothing stored. lib/
// xms_direct.h includes it by name; the DOS build finds it here, the host
// build finds the simulated PC's own (sim/xms_inline_call.h).
#pragma once

#include <stdint.h>

#include "machine.h"

// AH alone is loaded, then a 16-bit far call through XmsEntry (the driver
// returns with a 16-bit RETF); AX and BL come straight back in their
// registers. The driver keeps DS, SS, SP and BP and may change every other
// general register, the upper half of EBP and the flags: they are clobbered
// here (EBP whole: the build has no frame pointer), so the compiler keeps
// nothing in them across the call, and the memory
// clobber keeps every memory access on its side of it (the driver moves
// the A20 gate, which changes what memory reads return).
//
// ES and the direction flag stay as the driver left them. The compiled
// code relies on ES = DS and a clear direction flag only in its string
// instructions (block copies and fills, the runtime's memcpy); a timed
// loop has none between its calls, so it sets both again once, with
// XmsCallsDone, before any such code runs: after the loop, and first
// thing on a failure path.
[[gnu::always_inline]] inline XmsAnswer XmsCallInLoop(uint8_t function) {
  uint16_t ax;
  uint8_t bl;
  asm volatile(
      "movb %[function], %%ah\n\t"
      "lcallw *%[entry]"
      : "=a"(ax), "=b"(bl)
      : [function] "i"(function), [entry] "m"(XmsEntry)
      : "ecx", "edx", "esi", "edi", "ebp", "cc", "memory");
  return XmsAnswer{ax, bl};
}

// ES = DS and the direction flag clear again, as the compiled code of the
// tiny model assumes.
[[gnu::always_inline]] inline void XmsCallsDone() {
  asm volatile(
      "pushw %%ds\n\t"
      "popw %%es\n\t"
      "cld"
      :
      :
      : "memory");
}

// How the inline wrappers hand BL to their failure paths (lib/
// xms_direct.h): in EAX, so that each of the many call sites in the
// written-out loops is a move and the call, with no stack argument to push
// and pop.
#define XMS_FAILURE_PATH_ARGUMENTS __attribute__((regparm(1)))
