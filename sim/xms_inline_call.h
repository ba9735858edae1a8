// The host provider's form of the inline XMS call that lib/xms_direct.h
// names: the simulated PC's driver is an ordinary function, and there is no
// ES or direction flag for a driver to change.
#pragma once

#include <stdint.h>

#include "machine.h"

inline XmsAnswer XmsCallInLoop(uint8_t function) { return XmsDirectCall(function); }
inline void XmsCallsDone() {}
#define XMS_FAILURE_PATH_ARGUMENTS
