// The XMS driver's function numbers (AH) that the toolkit calls, the
// success answer of the local enable and disable, and the error-line texts
// of the three A20 wrappers: shared by both variants (xms.h, xms_direct.h).
#pragma once

#include <stdint.h>

const uint8_t kXmsGetVersion = 0x00;
const uint8_t kXmsLocalEnableA20 = 0x05;
const uint8_t kXmsLocalDisableA20 = 0x06;
const uint8_t kXmsQueryA20 = 0x07;

// The driver's success value for 05h and 06h, compared as a whole word.
const uint16_t kXmsSuccess = 0x0001;

extern const char kQueryErrorText[];    // "isXMSA20Enabled Error: "
extern const char kEnableErrorText[];   // "XMSA20Enable Error: "
extern const char kDisableErrorText[];  // "XMSA20Disable Error: "
