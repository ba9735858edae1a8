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
const uint32_t kWaitNoticeSeconds = 3;

// Thousandths of a second in t ticks: t x 86400 x 1000 / 1573040, or in
// lowest terms (both divided by 80) t x 1080000 / 19663. With t = a x 19663
// + b (b below 19663) that is a x 1080000 + b x 1080000 / 19663, and
// 1080000 = 54 x 19663 + 18198, so the second part is 54 x b + b x 18198 /
// 19663, whose product stays below 2^32: every step is exact in 32 bits,
// and the a x 1080000 part is a x 1080 whole seconds.
const uint32_t kTicksPerDayReduced = kTicksPerDay / 80;           // 19663
const uint32_t kThousandthsPerReducedTicks = kSecondsPerDay * 1000 / 80;  // 1080000
const uint32_t kWholeThousandths = kThousandthsPerReducedTicks / kTicksPerDayReduced;  // 54
const uint32_t kRestThousandths = kThousandthsPerReducedTicks % kTicksPerDayReduced;   // 18198
static_assert(kTicksPerDayReduced * 80 == kTicksPerDay, "the day's ticks");
static_assert(kThousandthsPerReducedTicks * 80 == kSecondsPerDay * 1000, "the day's seconds");

// ---------------------------------------------------------------------------
// The result line
// ---------------------------------------------------------------------------

// Magnitude of a signed value, also for the most negative one.
uint32_t Magnitude(int32_t value) {
  return value < 0 ? 0 - uint32_t(value) : uint32_t(value);
}

// The calls of the batches: the batch count with a 0 behind it (a batch is
// 10 calls), exact for every count.
void WriteCalls(int32_t batches) {
  if (batches < 0) WriteText("-");
  uint32_t magnitude = Magnitude(batches);
  WriteDecimal(magnitude);
  if (magnitude != 0) WriteText("0");
}

// Fixed point with exactly three decimals and at least one digit before the
// point: 0.055, 3.021. The thousandths of a second in a number of ticks
// (ticks x 86400 x 1000 / 1573040) are rounded to the nearest: 19663 is
// odd, so the quotient never falls exactly on a half, and "halves away
// from zero" cannot show; the rounding is done on the magnitude all the
// same, so that a negative count rounds like a positive one. For the same
// reason the result equals what an extended-precision real computation
// gives: no count comes near a rounding boundary. Every nonzero tick count
// is at least 0.055 seconds, so a negative one never shows as "-0.000".
void WriteSeconds(int32_t ticks) {
  uint32_t magnitude = Magnitude(ticks);
  uint32_t spans = magnitude / kTicksPerDayReduced;  // a, each 1080 seconds
  uint32_t rest = magnitude % kTicksPerDayReduced;   // b
  uint32_t product = rest * kRestThousandths;
  // Below 1080001: the thousandths beyond the a x 1080 seconds.
  uint32_t thousandths = rest * kWholeThousandths + product / kTicksPerDayReduced;
  if (2 * (product % kTicksPerDayReduced) >= kTicksPerDayReduced) ++thousandths;
  if (ticks < 0) WriteText("-");
  WriteDecimal(spans * (kThousandthsPerReducedTicks / 1000) + thousandths / 1000);
  char decimals[4];
  uint16_t fraction = uint16_t(thousandths % 1000);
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

// The tick count the measurement in progress started at.
uint32_t StartTicks;

void StartClock() {
  StartTicks = ReadTickCount();
  Deadline = int32_t(StartTicks + uint32_t(kMeasureTicks));
}

// The tick count, counted on from the day the measurement started: a
// measurement started less than 55 ticks before midnight would otherwise
// wait for a Deadline of 1800B0h or more, which the count never reaches.
int32_t MeasuredTickCount(uint32_t now) {
  return int32_t(TicksFromStartDay(uint32_t(Deadline - kMeasureTicks), now));
}

// After midnight, or at the deadline.
bool BeforeDeadlineAfterAll(uint32_t now) { return MeasuredTickCount(now) < Deadline; }

// Looked at only after a whole batch, so the clock costs little beside the
// measured calls and at least one batch always runs. Within the day the
// measurement started, fewer ticks since the start than it lasts; a count
// below the start (midnight has passed) makes the difference wrap to far
// more than that, and goes the way of the deadline out of line.
inline bool BeforeDeadline() {
  uint32_t now = TickCountInLoop();
  if (now - StartTicks < uint32_t(kMeasureTicks)) return true;
  return BeforeDeadlineAfterAll(now);
}

// A fresh read: the ticks since the start count.
int32_t ElapsedTicks() { return MeasuredTickCount(ReadTickCount()) - Deadline + kMeasureTicks; }

// ---------------------------------------------------------------------------
// The timed loops
// ---------------------------------------------------------------------------

// What a batch repeats 10 times: one query (its answer judged, the result
// dropped) or one pair. Inline, so that each XMS call in the loop is an AH
// load, the far call, a compare and a branch to a failure path out of line.
inline void Query() { InLoop::isXMSA20Enabled(); }

inline void EnableThenDisable() {
  InLoop::XMSA20Enable();
  InLoop::XMSA20Disable();
}

inline void DisableThenEnable() {
  InLoop::XMSA20Disable();
  InLoop::XMSA20Enable();
}

// Batches of 10 until the tick count reaches Deadline, at least one; the
// number of batches. The 10 of a batch are written out one after the
// other, so no counter runs beside them (the driver may change every
// register the compiler could keep one in). Between the calls only the
// batch count and the clock run, neither of them a string instruction, so
// ES and the direction flag are set again once, when the loop ends. The
// batch count is a local: on the stack, which the far calls write anyway,
// never on a page of the loop's code (an emulator that translates code
// drops a page's translation on every write to it).
static_assert(kCallsPerBatch == 10, "a batch is written out as 10 units");
template <void (*Unit)()>
int32_t TimedBatches() {
  int32_t batches = 0;
  StartClock();
  do {
    Unit(); Unit(); Unit(); Unit(); Unit();
    Unit(); Unit(); Unit(); Unit(); Unit();
    ++batches;
  } while (BeforeDeadline());
  XmsCallsDone();
  return batches;
}

}  // namespace

void WriteSpeedResult(int32_t elapsed_ticks, int32_t batches) {
  WriteCalls(batches);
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
  int32_t batches =
      ReverseOrder ? TimedBatches<DisableThenEnable>() : TimedBatches<EnableThenDisable>();
  WriteSpeedResult(ElapsedTicks(), batches);
}
