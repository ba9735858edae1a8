// Hex text and status words: fixed widths, upper case, leading zeros, and
// the exact bytes of a status line.
#include <gtest/gtest.h>

#include <string>

#include "hex_text.h"
#include "library_run.h"

namespace {

// 0x1234 has four different digits, so a swapped order shows; 0x000F and 0xF000 put the one
// nonzero digit at either end.
TEST(HexText, WordsAreFourUpperCaseDigits) {
  struct Case {
    uint16_t value;
    const char* text;
  } cases[] = {
      {0x0000, "0000"}, {0xFFFF, "FFFF"}, {0x00A0, "00A0"}, {0x0FE1, "0FE1"},
      {0x0010, "0010"}, {0x1234, "1234"}, {0xABCD, "ABCD"}, {0x8000, "8000"},
      {0x000F, "000F"}, {0xF000, "F000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The std::string compares content, not pointers, and stops at the first NUL, so the
    // terminator must come right after the fourth digit.
    EXPECT_EQ(std::string(HexWord(c.value).chars), c.text);
  }
}

TEST(HexText, BytesAreTwoUpperCaseDigits) {
  struct Case {
    uint8_t value;
    const char* text;
  } cases[] = {
      {0x00, "00"}, {0x0A, "0A"}, {0x8E, "8E"}, {0xFF, "FF"},
      {0x5F, "5F"}, {0x80, "80"}, {0x10, "10"}, {0xF0, "F0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(std::string(HexByte(c.value).chars), c.text);
  }
}

// The index is the digit's value: entry 10 is 'A'. The comparison also needs a NUL after 'F'.
TEST(HexText, DigitTableIsUpperCase) {
  EXPECT_EQ(std::string(HexDigits), "0123456789ABCDEF");
}

// False converts to 0 and true to 1, so a bool can serve as the index.
TEST(StatusText, WordsByState) {
  EXPECT_EQ(std::string(StatusWord[0]), "Disabled");
  EXPECT_EQ(std::string(StatusWord[1]), "Enabled");
}

// Spacing belongs to the label; nothing is added between it and the word, as the empty labels
// show.
TEST(StatusText, LineIsLabelWordAndLineEnd) {
  struct Case {
    const char* label;
    bool state;
    const char* bytes;
  } cases[] = {
      {"  --> Real: ", true, "  --> Real: Enabled\r\n"},
      {"  --> Real: ", false, "  --> Real: Disabled\r\n"},
      {"", true, "Enabled\r\n"},
      {"", false, "Disabled\r\n"},
      {"  --> AT A20 Line:   ", false, "  --> AT A20 Line:   Disabled\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    HostRun run;
    RunLibrary(run, "", {}, [&] { WriteStatusLine(c.label, c.state); });
    EXPECT_EQ(run.result.fault, "");
    // Compares raw bytes rather than Lines(), so the CR LF itself is checked.
    EXPECT_EQ(run.out(), c.bytes);
  }
}

// Two calls in one run show that the second word starts directly after the first one's CR LF.
TEST(StatusText, WordAloneEndsItsLine) {
  HostRun run;
  RunLibrary(run, "", {}, [] {
    WriteStatusWord(false);
    WriteStatusWord(true);
  });
  EXPECT_EQ(run.out(), "Disabled\r\nEnabled\r\n");
}

}  // namespace
