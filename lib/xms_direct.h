// The direct-call variant of the XMS A20 wrappers (see xms.h): AH alone is
// loaded and the driver is called far at XmsEntry, with no register pack
// copied in or out, for timed loops where the wrapper's own cost counts.
// The same names, tests and error lines as the pack variant; a program that
// uses this variant includes this header (not xms.h) and says
//   using namespace XmsDirect;
//
// Two forms of each wrapper:
//   - XmsDirect::isXMSA20Enabled() and the others: ordinary calls, after
//     which the program goes on as after any function;
//   - XmsDirect::InLoop::isXMSA20Enabled() and the others: the same call
//     and judgement inline, for the body of a timed loop: a load of AH, the
//     far call, a compare and a branch to a failure path out of line. They
//     leave ES and the direction flag as the driver left them; the loop
//     calls XmsCallsDone() once when it ends, before code that relies on
//     them (in the DOS build: string instructions) runs again.
#pragma once

#include <stdint.h>

#include "machine.h"
#include "xms_functions.h"

extern bool IgnoreErrors;  // defined with the pack variant's globals (xms.cpp)

// The provider's inline far call (XmsRegistersInLoop), XmsCallsDone,
// TickCountInLoop and XMS_FAILURE_PATH_ARGUMENTS: each build puts its own
// provider's header of
// this name on the include path (lib/dos16/ for DOS, sim/ for the host).
#include "xms_inline_call.h"

namespace XmsDirect {

bool isXMSA20Enabled();
void XMSA20Enable();
void XMSA20Disable();

// The failure paths of the inline forms, out of line: ES and the direction
// flag set again, then what the judgement of both variants (xms.h) does
// with a failed call: the error line with the code from BL and the end of
// the program, or, for a failed switch with IgnoreErrors, a quiet return.
// They take BX as the driver left it (the code in BL, whatever in BH), so
// that the loop hands over one register as it stands, and only when the
// call failed.
void XMS_FAILURE_PATH_ARGUMENTS QueryFailed(uint16_t bx);
void XMS_FAILURE_PATH_ARGUMENTS EnableFailed(uint16_t bx);
void XMS_FAILURE_PATH_ARGUMENTS DisableFailed(uint16_t bx);

namespace InLoop {

// BL first, as a byte; then AX, any nonzero value meaning enabled.
inline bool isXMSA20Enabled() {
  uint32_t answer = XmsRegistersInLoop(kXmsQueryA20);
  if (uint8_t(answer >> 16) != 0x00) QueryFailed(uint16_t(answer >> 16));
  return uint16_t(answer) != 0x0000;
}

// AX exactly 0001h, as a word; BL counts only on a failure.
inline void XMSA20Enable() {
  uint32_t answer = XmsRegistersInLoop(kXmsLocalEnableA20);
  if (uint16_t(answer) != kXmsSuccess) EnableFailed(uint16_t(answer >> 16));
}

inline void XMSA20Disable() {
  uint32_t answer = XmsRegistersInLoop(kXmsLocalDisableA20);
  if (uint16_t(answer) != kXmsSuccess) DisableFailed(uint16_t(answer >> 16));
}

}  // namespace InLoop

}  // namespace XmsDirect
