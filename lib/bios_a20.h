// The BIOS's own A20 service, INT 15h AX = 2400h..2403h, as later AT BIOSes
// and boot loaders use it: disable, enable, status and the gates it supports.
#pragma once

#include <stdint.h>

constexpr uint8_t kBiosSystemInterrupt = 0x15;
constexpr uint16_t kBiosA20Disable = 0x2400;
constexpr uint16_t kBiosA20Enable = 0x2401;
constexpr uint16_t kBiosA20Status = 0x2402;  // AL: 00h disabled, 01h enabled
constexpr uint16_t kBiosA20Support = 0x2403; // BX: the gates below
// AH of a BIOS that does not know the function.
constexpr uint8_t kBiosUnsupported = 0x86;

// BX bits of 2403h.
constexpr uint16_t kBiosSupportsKbc = 0x0001;
constexpr uint16_t kBiosSupportsPort92 = 0x0002;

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
