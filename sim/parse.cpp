#include "parse.h"

namespace sim {

namespace {

int DigitValue(char c, int base) {
  int digit = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : base;
  return digit < base ? digit : -1;
}

bool ParseDigits(const std::string& text, size_t begin, size_t end, int base, uint64_t max,
                 uint64_t* value) {
  if (begin >= end) return false;
  uint64_t parsed = 0;
  for (size_t i = begin; i < end; ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) return false;
    uint64_t base64 = uint64_t(base);
    if (parsed > (max - uint64_t(digit)) / base64) return false;  // above max
    parsed = parsed * base64 + uint64_t(digit);
  }
  *value = parsed;
  return true;
}

}  // namespace

bool ParseHex(const std::string& text, uint64_t max, uint64_t* value) {
  size_t begin = 0;
  size_t end = text.size();
  if (end > 0 && (text[end - 1] == 'h' || text[end - 1] == 'H')) --end;
  if (end >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) begin = 2;
  return ParseDigits(text, begin, end, 16, max, value);
}

bool ParseDecimal(const std::string& text, uint64_t max, uint64_t* value) {
  return ParseDigits(text, 0, text.size(), 10, max, value);
}

}  // namespace sim
