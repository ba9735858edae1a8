// The lean XMS call: AH only, no register pack. It sits in its own unit so
// that a program that never calls the driver does not need XmsEntry (which
// lib/xms.cpp defines).
#include <stdint.h>

#include "machine.h"

// A 16-bit far call, since the driver returns with a 16-bit RETF. The
// driver keeps DS, SS, SP and BP, and may change every other general
// register, the upper half of EBP and the flags (EBP is clobbered whole:
// the build has no frame pointer). The compiled code assumes ES = DS and a clear
// direction flag, so both are set again afterwards. The memory clobber is a
// barrier: the driver moves the A20 gate, which changes what memory reads
// return, so no memory access may be moved across the call.
XmsAnswer XmsDirectCall(uint8_t function) {
  uint32_t eax = uint32_t(function) << 8;
  uint32_t ebx;
  asm volatile(
      "lcallw *%[entry]\n\t"
      "pushw %%ds\n\t"
      "popw %%es\n\t"
      "cld"
      : "+a"(eax), "=b"(ebx)
      : [entry] "m"(XmsEntry)
      : "ecx", "edx", "esi", "edi", "ebp", "cc", "memory");
  return XmsAnswer{uint16_t(eax), uint8_t(ebx)};
}
