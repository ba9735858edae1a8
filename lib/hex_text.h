// Fixed-width upper-case hex text for register values, and the two words
// an A20 state is shown as.
#pragma once

#include <stdint.h>

// The digit for nibble value n is HexDigits[n].
extern const char HexDigits[17];

// Hex texts of a fixed width, NUL-terminated so they can be written as they
// are: WriteText(HexWord(pack.ES).chars). No prefix, no "h".
struct HexWordText {
  char chars[5];
};
struct HexByteText {
  char chars[3];
};

HexWordText HexWord(uint16_t value);  // 4 digits, leading zeros kept
HexByteText HexByte(uint8_t value);   // 2 digits

// Indexed by the state: [false] "Disabled", [true] "Enabled". The two words
// are not padded to one width.
extern const char* const StatusWord[2];

// The word for a state: "Enabled" for true, "Disabled" for false.
inline const char* StatusText(bool state) { return StatusWord[state ? 1 : 0]; }

// StatusWord[state], then CR LF.
void WriteStatusWord(bool state);
// The label exactly as given (no line end), then WriteStatusWord.
void WriteStatusLine(const char* label, bool state);
