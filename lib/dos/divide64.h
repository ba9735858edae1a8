// 64-bit unsigned division from 32-bit steps, for the helpers that gcc
// calls in 16-bit mode (there is no libgcc there). Nothing here may use a
// 64-bit division or remainder itself: that would call the helper again.
// Header-only so that the host tests run the very same code.
#pragma once

#include <stdint.h>

inline uint64_t DivideU64(uint64_t dividend, uint64_t divisor,
                          uint64_t* remainder) {
  if ((dividend >> 32) == 0 && (divisor >> 32) == 0) {
    // Both fit one DIV instruction (a zero divisor faults there, as the
    // hardware division does).
    uint32_t n = uint32_t(dividend);
    uint32_t d = uint32_t(divisor);
    if (remainder) *remainder = n % d;
    return n / d;
  }
  // Shift-and-subtract, one quotient bit per step, skipping the leading
  // zero bits of the dividend.
  uint64_t quotient = 0;
  uint64_t rest = 0;
  int bit = 63;
  while (bit >= 0 && ((dividend >> bit) & 1) == 0) --bit;
  for (; bit >= 0; --bit) {
    rest = (rest << 1) | ((dividend >> bit) & 1);
    quotient <<= 1;
    if (rest >= divisor) {
      rest -= divisor;
      quotient |= 1;
    }
  }
  if (remainder) *remainder = rest;
  return quotient;
}

// Signed division truncates towards zero; the remainder takes the sign of
// the dividend.
inline int64_t DivideS64(int64_t dividend, int64_t divisor,
                         int64_t* remainder) {
  bool negative_dividend = dividend < 0;
  bool negative_divisor = divisor < 0;
  uint64_t n = negative_dividend ? 0 - uint64_t(dividend) : uint64_t(dividend);
  uint64_t d = negative_divisor ? 0 - uint64_t(divisor) : uint64_t(divisor);
  uint64_t r;
  uint64_t q = DivideU64(n, d, &r);
  if (remainder) *remainder = negative_dividend ? int64_t(0 - r) : int64_t(r);
  return negative_dividend != negative_divisor ? int64_t(0 - q) : int64_t(q);
}
