// VARNOSK's two timed loops: how many XMS A20 queries, and how many local
// enable/disable pairs, the driver gets through in 55 timer ticks (about
// three seconds), each with its wait notice on standard error and its
// result line on standard output.
#pragma once

#include <stdint.h>

#include "bios_clock.h"

// The tick count at which the measurement in progress ends.
extern int32_t Deadline;
// Set by option /R: the change measurement disables first, then enables.
extern bool ReverseOrder;

// Timer ticks a measurement runs for, and XMS calls (or pairs) between two
// looks at the clock.
const int32_t kMeasureTicks = 55;
const int32_t kCallsPerBatch = 10;


// "<batches x 10> in <seconds> seconds": the seconds from the tick count,
// with three decimals, rounded to the nearest (halves away from zero).
// Integer arithmetic only: a 386 may have no FPU.
void WriteSpeedResult(int32_t elapsed_ticks, int32_t batches);

// Both write "3 Seconds Wait..." to ErrOutput before the clock starts, run
// batches of 10 until the tick count reaches Deadline (at least one batch),
// and write the result line. A failing XMS call ends the program with its
// error line and no result line.
void MeasureQuerySpeed();   // isXMSA20Enabled
void MeasureChangeSpeed();  // the pair that ReverseOrder chooses: enable then
                            // disable, or with /R disable then enable
