#include "bios_a20_call.h"

#include "clear_bytes.h"
#include "machine.h"
#include "register_pack.h"

BiosA20Answer CallBiosA20(uint16_t function) {
  RegisterPack pack;
  ClearBytes(&pack, sizeof pack);
  pack.AX = function;
  // The interrupt gate loads the pack's flags as they are: with interrupts
  // as the caller has them, and CF clear, so that a handler that returns
  // without touching the flags cannot look like a failure or a success it
  // did not report.
  pack.EFLAGS = uint32_t(GetFlags()) & ~kFlagCarry;
  CallInterrupt(kBiosSystemInterrupt, pack);
  BiosA20Answer answer;
  answer.unanswered = pack.AX == function;
  answer.done = (pack.EFLAGS & kFlagCarry) == 0 && pack.AH == 0x00 && !answer.unanswered;
  answer.AH = pack.AH;
  answer.AL = pack.AL;
  answer.BX = pack.BX;
  return answer;
}
