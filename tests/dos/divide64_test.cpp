// The 64-bit division that the DOS runtime gives gcc's helper calls
// (__udivdi3 and the rest), run on the host against the host's own
// division.
#include <gtest/gtest.h>

#include <cstdint>

#include "dos/divide64.h"

namespace {

// The divisor must not be zero in a row, because the test itself applies the host's / and % to it.
struct UnsignedCase {
  uint64_t dividend, divisor;
};

class DivideU64Test : public testing::TestWithParam<UnsignedCase> {};

// Each row runs twice through DivideU64, once with a place for the remainder and once without.
TEST_P(DivideU64Test, MatchesHardwareDivision) {
  const UnsignedCase& c = GetParam();
  // A remainder is smaller than its divisor, so all ones can't be a right answer and a remainder
  // left unwritten fails the check.
  uint64_t remainder = ~0ull;
  uint64_t quotient = DivideU64(c.dividend, c.divisor, &remainder);
  EXPECT_EQ(quotient, c.dividend / c.divisor);
  EXPECT_EQ(remainder, c.dividend % c.divisor);
  // A null remainder pointer must be accepted and leave the quotient the same.
  EXPECT_EQ(DivideU64(c.dividend, c.divisor, nullptr), c.dividend / c.divisor);
}

// Both 32-bit, a 64-bit dividend over a 32-bit divisor, both 64-bit,
// divisor above dividend, equal, powers of two, the extremes.
INSTANTIATE_TEST_SUITE_P(
    Table, DivideU64Test,
    testing::Values(UnsignedCase{0, 1}, UnsignedCase{7, 7},
                    UnsignedCase{1000000, 7},
                    UnsignedCase{0xFFFFFFFFu, 0xFFFFFFFFu},
                    UnsignedCase{0x100000000ull, 0xFFFFFFFFu},
                    UnsignedCase{0x123456789ABCDEF0ull, 0x12345},
                    UnsignedCase{0xFFFFFFFFFFFFFFFFull, 1},
                    UnsignedCase{0xFFFFFFFFFFFFFFFFull, 0x100000001ull},
                    UnsignedCase{0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull},
                    UnsignedCase{0x8000000000000000ull, 0x8000000000000000ull},
                    UnsignedCase{0x8000000000000000ull, 3},
                    UnsignedCase{5, 0x100000000ull},
                    UnsignedCase{0x1800B0ull * 55 * 1000000, 1573040},
                    UnsignedCase{0xDEADBEEFCAFEBABEull, 0x00000001FFFFFFFFull}));

// Besides a zero divisor, INT64_MIN over -1 must stay out: its quotient, 2^63, doesn't fit
// int64_t, and the host's own division would be undefined.
struct SignedCase {
  int64_t dividend, divisor;
};

class DivideS64Test : public testing::TestWithParam<SignedCase> {};

// The remainder takes the dividend's sign: -7 / 2 gives -3 and -1, while 7 / -2 gives -3 and 1.
TEST_P(DivideS64Test, TruncatesTowardsZero) {
  const SignedCase& c = GetParam();
  int64_t remainder = 0x5555;
  int64_t quotient = DivideS64(c.dividend, c.divisor, &remainder);
  EXPECT_EQ(quotient, c.dividend / c.divisor);
  EXPECT_EQ(remainder, c.dividend % c.divisor);
}

// INT64_MIN + 1 over -1 gives INT64_MAX, the largest quotient that fits; -1 over INT64_MIN gives 0
// and remainder -1.
INSTANTIATE_TEST_SUITE_P(
    Table, DivideS64Test,
    testing::Values(SignedCase{-7, 2}, SignedCase{7, -2}, SignedCase{-7, -2},
                    SignedCase{7, 2}, SignedCase{-7000000000ll, 3},
                    SignedCase{INT64_MIN, 1}, SignedCase{INT64_MIN, 7},
                    SignedCase{INT64_MAX, -1}, SignedCase{INT64_MIN + 1, -1},
                    SignedCase{-1, INT64_MIN}, SignedCase{0, -5}));

}  // namespace
