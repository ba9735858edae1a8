// Command-line words: the command tail split at every byte 00h..20h, with no
// quoting. Argument n beyond the count is an empty text.
#pragma once

#include <stdint.h>

// A word of the command tail: not NUL-terminated.
struct Text {
  const char* chars;
  uint8_t length;
};

uint8_t ArgCount();
Text Arg(uint8_t n);  // counted from 1

// Whole-word, case-sensitive comparison with a NUL-terminated literal.
bool TextIs(Text text, const char* literal);

// A switch in either of the two spellings the programs accept: as written
// (upper case, e.g. "/PS2") or all in lower case ("/ps2"); not mixed.
bool SwitchIs(Text text, const char* upper);

// True when any argument, whole, is that switch: switches count anywhere on
// the line, repeats and order do not matter.
bool SwitchGiven(const char* upper);

// The help request of the programs that have one: the first argument,
// whole, is "/?", "/h" or "/H". Later arguments never ask for help.
bool HelpRequested();

// Upper-cases a to z only; every other byte is left as it is.
char UpperCase(char c);
