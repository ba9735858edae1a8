// The host provider's form of the inline XMS call that lib/xms_direct.h
// names: the simulated PC's driver is an ordinary function, and there is no
// ES or direction flag for a driver to change.
#pragma once

#include <stdint.h>

#include "machine.h"

// AX in bits 0-15, BL in bits 16-23, as the DOS provider's form gives them.
inline uint32_t XmsRegistersInLoop(uint8_t function) {
  XmsAnswer answer = XmsDirectCall(function);
  return uint32_t(answer.AX) | uint32_t(answer.BL) << 16;
}
inline void XmsCallsDone() {}
#define XMS_FAILURE_PATH_ARGUMENTS
inline uint32_t TickCountInLoop() { return ReadTickCount(); }
