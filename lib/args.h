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

// The help request of the programs that have one: the first argument,
// whole, is "/?", "/h" or "/H". Later arguments never ask for help.
bool HelpRequested();

// Upper-cases a to z only; every other byte is left as it is.
char UpperCase(char c);
