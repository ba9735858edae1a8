// WriteMemoryWord of the 16-bit DOS provider (machine.h): one MOV through
// ES, which the small model's code may change (it is put back). A unit of
// its own, so that only a program that writes there links it.
#include <stdint.h>

#include "machine.h"

static void StoreWord(uint16_t segment, uint16_t offset, uint16_t value);
#pragma aux StoreWord = \
    "push es" \
    "mov es, ax" \
    "mov es:[bx], dx" \
    "pop es" \
    parm [ax] [bx] [dx] modify exact [];

void WriteMemoryWord(uint16_t segment, uint16_t offset, uint16_t value) {
  StoreWord(segment, offset, value);
}
