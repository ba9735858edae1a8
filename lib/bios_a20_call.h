// The BIOS's own A20 service, INT 15h AX = 2400h..2403h, as later AT BIOSes
// and boot loaders use it: disable, enable, status and the gates it supports.
#pragma once

#include <stdint.h>

#include "pc_hardware.h"  // the function numbers, 86h, the support bits

struct BiosA20Answer {
  bool done;        // CF clear and AH = 00h
  bool unanswered;  // AX came back as loaded: no handler took the call
  uint8_t AH;
  uint8_t AL;
  uint16_t BX;
};

// One call with AX = function, the caller's interrupt flag and CF clear.
// A BIOS without the service sets CF with AH = 86h, or (a bare IRET behind
// the vector) leaves AX as it was: both come back with done false.
BiosA20Answer CallBiosA20(uint16_t function);
