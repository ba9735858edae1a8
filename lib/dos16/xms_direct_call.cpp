// The lean XMS call: AH only, no register pack. In a unit of its own, so
// that a program that never calls the driver does not need XmsEntry (which
// lib/xms.cpp defines).
#include <stdint.h>

#include "machine.h"
#include "xms_inline_call.h"

XmsAnswer XmsDirectCall(uint8_t function) {
  uint32_t registers = XmsRegistersInLoop(function);
  XmsCallsDone();
  XmsAnswer answer;
  answer.AX = uint16_t(registers);
  answer.BL = uint8_t(registers >> 16);
  return answer;
}
