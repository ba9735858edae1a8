// The processor checks of the 16-bit DOS provider (machine.h): the FLAGS
// test, which an 8086 runs as any other code, and SMSW, which only a 286
// or later has (0Fh is POP CS on an 8086: the caller runs it only after
// the FLAGS test has shown a later processor). A unit of its own, so that
// only a program that asks links it.
#include <stdint.h>

#include "machine.h"

// PUSHF's word after POPF of `loaded`; the flags as they were afterwards.
static uint16_t FlagsAfterLoading(uint16_t loaded);
#pragma aux FlagsAfterLoading = \
    "pushf" \
    "push ax" \
    "popf" \
    "pushf" \
    "pop ax" \
    "popf" \
    parm [ax] value [ax] modify exact [ax];

// SMSW AX (0F 01 E0), written as bytes: the 8086 code's assembler has no
// 286 instructions.
static uint16_t StoreMachineStatusWord();
#pragma aux StoreMachineStatusWord = \
    "db 0Fh, 01h, 0E0h" \
    value [ax] modify exact [ax];

static const uint16_t kFlagsHighNibble = 0xF000;

// The one SMSW of the program: ProcessorClass calls this function.
uint16_t MachineStatusWord() { return StoreMachineStatusWord(); }

uint8_t ProcessorClass() {
  if ((FlagsAfterLoading(0x0000) & kFlagsHighNibble) == kFlagsHighNibble) return kProcessor8086;
  if ((MachineStatusWord() & kMswProtectionEnable) != 0) return kProcessor386;
  if ((FlagsAfterLoading(kFlagsHighNibble) & kFlagsHighNibble) == 0) return kProcessor286;
  return kProcessor386;
}
