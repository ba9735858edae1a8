#include "args.h"

#include "machine.h"

namespace {

// The PSP holds the tail at 81h..FFh: 127 bytes at most, whatever the length
// byte claims.
const uint8_t kTailCapacity = 127;

bool IsSeparator(uint8_t byte) { return byte <= 0x20; }

// Finds word n (from 1) of the tail; returns false when there are fewer.
bool FindWord(uint8_t n, Text* word) {
  const uint8_t* tail = CommandTail();
  uint8_t length = tail[0] > kTailCapacity ? kTailCapacity : tail[0];
  const uint8_t* text = tail + 1;
  uint8_t seen = 0;
  uint8_t i = 0;
  while (i < length) {
    while (i < length && IsSeparator(text[i])) ++i;
    if (i == length) break;
    uint8_t start = i;
    while (i < length && !IsSeparator(text[i])) ++i;
    if (++seen == n) {
      word->chars = reinterpret_cast<const char*>(text + start);
      word->length = uint8_t(i - start);
      return true;
    }
  }
  return false;
}

}  // namespace

uint8_t ArgCount() {
  uint8_t count = 0;
  Text ignored;
  while (FindWord(uint8_t(count + 1), &ignored)) ++count;
  return count;
}

Text Arg(uint8_t n) {
  Text word = {"", 0};
  if (n != 0) FindWord(n, &word);  // leaves word empty when there are fewer
  return word;
}

bool TextIs(Text text, const char* literal) {
  uint8_t i = 0;
  for (; i < text.length; ++i) {
    if (literal[i] == '\0' || literal[i] != text.chars[i]) return false;
  }
  return literal[i] == '\0';
}

bool SwitchIs(Text text, const char* upper) {
  if (TextIs(text, upper)) return true;
  uint8_t i = 0;
  for (; i < text.length; ++i) {
    char wanted = upper[i];
    if (wanted >= 'A' && wanted <= 'Z') wanted = char(wanted - 'A' + 'a');
    if (upper[i] == '\0' || wanted != text.chars[i]) return false;
  }
  return upper[i] == '\0';
}

bool SwitchGiven(const char* upper) {
  for (uint8_t n = 1; n <= ArgCount(); ++n) {
    if (SwitchIs(Arg(n), upper)) return true;
  }
  return false;
}

bool HelpRequested() {
  Text first = Arg(1);
  return TextIs(first, "/?") || TextIs(first, "/h") || TextIs(first, "/H");
}

char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
