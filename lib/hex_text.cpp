#include "hex_text.h"

#include "console.h"

const char HexDigits[17] = "0123456789ABCDEF";

const char* const StatusWord[2] = {"Disabled", "Enabled"};

namespace {

const uint8_t kNibbleMask = 0x0F;
const uint8_t kNibbleBits = 4;

// Fills digits from the last position to the first, the lowest nibble going
// to the last position.
void FillHex(char* chars, uint8_t width, uint16_t value) {
  for (uint8_t position = width; position > 0; --position) {
    chars[position - 1] = HexDigits[value & kNibbleMask];
    value = uint16_t(value >> kNibbleBits);
  }
  chars[width] = '\0';
}

}  // namespace

HexWordText HexWord(uint16_t value) {
  HexWordText text;
  FillHex(text.chars, 4, value);
  return text;
}

HexByteText HexByte(uint8_t value) {
  HexByteText text;
  FillHex(text.chars, 2, value);
  return text;
}

void WriteStatusWord(bool state) { WriteLine(StatusWord[state ? 1 : 0]); }

void WriteStatusLine(const char* label, bool state) {
  WriteText(label);
  WriteStatusWord(state);
}
