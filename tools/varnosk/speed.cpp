#include "speed.h"

#include "console.h"
#include "err_output.h"
#include "machine.h"
#include "xms_direct.h"

using namespace XmsDirect;

int32_t Deadline;
bool ReverseOrder;

namespace {

// The figure the wait notice shows. It is written as it stands, not worked
// out from the 55 ticks.
constexpr uint32_t kWaitNoticeSeconds = 3;

constexpr uint64_t kThousandths = 1000;

constexpr int64_t kCallsPerBatch64 = kCallsPerBatch;

// ---------------------------------------------------------------------------
// The result line
// ---------------------------------------------------------------------------

void WriteUnsigned(uint64_t value) {
  char digits[20];
  uint8_t count = FormatDecimal(value, digits + sizeof digits);
  WriteChars(kStdOut, digits + sizeof digits - count, count);
}

// Magnitude of a signed value, also for the most negative one.
uint64_t Magnitude(int64_t value) {
  return value < 0 ? 0 - uint64_t(value) : uint64_t(value);
}

void WriteSigned(int64_t value) {
  if (value < 0) WriteText("-");
  WriteUnsigned(Magnitude(value));
}

// Thousandths of a second in a number of ticks, rounded to the nearest:
// ticks x 86400 x 1000 / 1573040, exact in 64 bits (|ticks| <= 2^31 and
// 86400000 < 2^27). The quotient is ticks x 1080000 / 19663 in lowest
// terms, and 19663 is odd, so it never falls exactly on a half: "halves
// away from zero" cannot show, but the rounding is done on the magnitude
// all the same, so that a negative count rounds like a positive one. For
// the same reason the result equals what an extended-precision real
// computation gives: no count comes near a rounding boundary.
uint64_t ThousandthsOfTicks(int32_t ticks) {
  uint64_t scaled = Magnitude(ticks) * kSecondsPerDay * kThousandths;
  uint64_t thousandths = scaled / kTicksPerDay;
  uint64_t rest = scaled % kTicksPerDay;
  if (2 * rest >= kTicksPerDay) ++thousandths;
  return thousandths;
}

// Fixed point with exactly three decimals and at least one digit before the
// point: 0.055, 3.021. Every nonzero tick count is at least 0.055 seconds,
// so a negative one never shows as "-0.000".
void WriteSeconds(int32_t ticks) {
  uint64_t thousandths = ThousandthsOfTicks(ticks);
  if (ticks < 0) WriteText("-");
  WriteUnsigned(thousandths / kThousandths);
  char decimals[4];
  uint16_t fraction = uint16_t(thousandths % kThousandths);
  decimals[0] = '.';
  decimals[1] = char('0' + fraction / 100);
  decimals[2] = char('0' + fraction / 10 % 10);
  decimals[3] = char('0' + fraction % 10);
  WriteChars(kStdOut, decimals, sizeof decimals);
}

// ---------------------------------------------------------------------------
// The clock
// ---------------------------------------------------------------------------

void WriteWaitNotice() {
  StreamDecimal(ErrOutput, kWaitNoticeSeconds);
  StreamText(ErrOutput, " Seconds Wait...");
  StreamLineEnd(ErrOutput);
}

void StartClock() { Deadline = int32_t(ReadTickCount() + uint32_t(kMeasureTicks)); }

// The tick count, counted on from the day the measurement started: a
// measurement started less than 55 ticks before midnight would otherwise
// wait for a Deadline of 1800B0h or more, which the count never reaches.
[[gnu::always_inline]] inline int32_t MeasuredTickCount() {
  return int32_t(TicksFromStartDay(uint32_t(Deadline - kMeasureTicks), ReadTickCount()));
}

// Looked at only after a whole batch, so the clock costs little beside the
// measured calls and at least one batch always runs.
[[gnu::always_inline]] inline bool BeforeDeadline() { return MeasuredTickCount() < Deadline; }

// A fresh read: the ticks since the start count.
int32_t ElapsedTicks() { return MeasuredTickCount() - Deadline + kMeasureTicks; }

// ---------------------------------------------------------------------------
// The timed loops
// ---------------------------------------------------------------------------

// What a batch repeats 10 times: one query (its answer judged, the result
// dropped) or one pair. Inline, so that each XMS call in the loop is an AH
// load, the far call, a compare and a branch to a failure path out of line.
[[gnu::always_inline]] inline void Query() { InLoop::isXMSA20Enabled(); }

[[gnu::always_inline]] inline void EnableThenDisable() {
  InLoop::XMSA20Enable();
  InLoop::XMSA20Disable();
}

[[gnu::always_inline]] inline void DisableThenEnable() {
  InLoop::XMSA20Disable();
  InLoop::XMSA20Enable();
}

// Batches of 10 until the tick count reaches Deadline, at least one; the
// number of batches. The 10 of a batch are written out one after the
// other, so no counter runs beside them (the driver may change every
// register the compiler could keep one in). Between the calls only the
// batch count and the clock run, neither of them a string instruction, so
// ES and the direction flag are set again once, when the loop ends.
template <void (*Unit)()>
int32_t TimedBatches() {
  int32_t batches = 0;
  StartClock();
  do {
#pragma GCC unroll 10
    for (int32_t unit = 0; unit < kCallsPerBatch; ++unit) Unit();
    ++batches;
  } while (BeforeDeadline());
  XmsCallsDone();
  return batches;
}

}  // namespace

void WriteSpeedResult(int32_t elapsed_ticks, int32_t batches) {
  WriteSigned(int64_t(batches) * kCallsPerBatch64);
  WriteText(" in ");
  WriteSeconds(elapsed_ticks);
  WriteText(" seconds");
  WriteLineEnd();
}

void MeasureQuerySpeed() {
  WriteWaitNotice();
  int32_t batches = TimedBatches<Query>();
  WriteSpeedResult(ElapsedTicks(), batches);
}

// The pair is chosen once, before the clock starts: the whole timed loop of
// that pair.
void MeasureChangeSpeed() {
  WriteWaitNotice();
  int32_t (*pairs)() =
      ReverseOrder ? TimedBatches<DisableThenEnable> : TimedBatches<EnableThenDisable>;
  int32_t batches = pairs();
  WriteSpeedResult(ElapsedTicks(), batches);
}
