// The BIOS clock as the programs read it: the tick count at 0040:006Ch,
// about 18.2 ticks a second, 1573040 (1800B0h) ticks in the 86400 seconds
// of a day, restarting at 0 at midnight.
#pragma once

#include <stdint.h>

// Where the count lies: one 32-bit word in the BIOS data area.
const uint16_t kBiosDataSegment = 0x0040;
const uint16_t kTickCountOffset = 0x006C;
const uint32_t kTickCountAddress = uint32_t(kBiosDataSegment) * 16 + kTickCountOffset;
const uint32_t kTickCountBytes = 4;

const uint32_t kTicksPerDay = 0x1800B0;
const uint32_t kSecondsPerDay = 86400;

// A count read during a wait that began at start, counted on from start's
// day: a count below start means midnight has passed (the BIOS restarted at
// 0), so a wait begun just before midnight does not wait for a count the
// clock never reaches. Within one day it is the count as read. BELMIRO's
// pause and VARNOSK's measurements both end by it.
inline uint32_t TicksFromStartDay(uint32_t start, uint32_t now) {
  return now < start ? now + kTicksPerDay : now;
}
