// Console text for all programs: plain lines ended by CR LF, written through
// DOS handles 1 and 2. A write that fails, or that DOS completes short (a full
// disk), ends the program at once with a one-line report and the error number
// as exit code.
#pragma once

#include <stdint.h>

#include "machine.h"

// Exit code and reported number of a write that DOS completed short; it is
// the DOS error code for a full disk. A failed call reports the DOS error
// code it returned.
const uint8_t kErrorShortWrite = 0x27;

// The decimal digits of value, without leading zeros, written backwards into
// the buffer that ends at end; returns how many (at most 20). Every decimal
// number the programs write is made here, in the width its caller needs.
template <typename Unsigned>
inline uint8_t FormatDecimal(Unsigned value, char* end) {
  uint8_t count = 0;
  do {
    *--end = char('0' + value % 10);
    value = Unsigned(value / 10);
    ++count;
  } while (value != 0);
  return count;
}

// The exit codes a program gives its results in (A20SCAN: 192 to 207), none
// unless the program sets them. An output error whose number falls among
// them ends with exit code 255 instead, so that a batch file cannot take a
// failed run for a result; the report line still names the number.
extern uint8_t ResultCodeFirst;
extern uint8_t ResultCodeLast;

void WriteChars(uint8_t handle, const char* text, uint16_t length);
void WriteTextTo(uint8_t handle, const char* text);  // NUL-terminated
void WriteLineEndTo(uint8_t handle);

// Standard output, the stream every program writes its lines to.
void WriteText(const char* text);
void WriteLineEnd();
void WriteLine(const char* text);  // the text, then CR LF

// Decimal numbers, inline: a 16-bit compiler divides a 32-bit number by a
// call to its run-time library, which only a program that writes one
// needs (TALMORE and KESTRIN write none).
inline void WriteDecimalTo(uint8_t handle, uint32_t value) {
  char digits[10];
  uint8_t count = FormatDecimal(value, digits + sizeof digits);
  WriteChars(handle, digits + sizeof digits - count, count);
}
inline void WriteDecimal(uint32_t value) { WriteDecimalTo(kStdOut, value); }
