// The XMS driver's interface as the toolkit uses it: how a program finds
// the driver (the DOS multiplex interrupt), the function numbers (AH) it
// calls at the driver's entry, their answers, and the error-line texts of
// the three A20 wrappers. Shared by both wrapper variants (xms.h,
// xms_direct.h), the driver report and the simulated PC's driver.
#pragma once

#include <stdint.h>

// INT 2Fh with AH = 43h: AL = 00h asks whether a driver is installed (it
// answers AL = 80h), AL = 10h for its entry address (ES:BX).
const uint8_t kMultiplexInterrupt = 0x2F;
const uint16_t kXmsInstallationCheck = 0x4300;
const uint16_t kXmsGetEntryAddress = 0x4310;
const uint8_t kXmsInstalled = 0x80;

// Functions at the entry (AH). The programs switch A20 locally (05h/06h);
// the simulated HimemX answers the global pair (03h/04h) too.
const uint8_t kXmsGetVersion = 0x00;
const uint8_t kXmsGlobalEnableA20 = 0x03;
const uint8_t kXmsGlobalDisableA20 = 0x04;
const uint8_t kXmsLocalEnableA20 = 0x05;
const uint8_t kXmsLocalDisableA20 = 0x06;
const uint8_t kXmsQueryA20 = 0x07;

// Function 00h, DX: the high memory area exists.
const uint16_t kXmsHmaPresent = 0x0001;

// The driver's success value for 05h and 06h, compared as a whole word.
const uint16_t kXmsSuccess = 0x0001;

// BL of a failed 06h: the line stays on, as other local enables still hold
// it.
const uint8_t kXmsA20StillEnabled = 0x94;

extern const char kQueryErrorText[];    // "isXMSA20Enabled Error: "
extern const char kEnableErrorText[];   // "XMSA20Enable Error: "
extern const char kDisableErrorText[];  // "XMSA20Disable Error: "
