// BELMIRO's own operations, declared so that the host tests can run each
// one on its own over the simulated PC. The program is BelmiroMain.
#pragma once

#include <stdint.h>

#include "bios_clock.h"
#include "register_pack.h"
#include "status_panel.h"

namespace belmiro {

// The two tests: label written first, then the driver call.
extern const char kEnablingLabel[];   // "Local Enabling: "
extern const char kDisablingLabel[];  // "Local Disabling: "

// The pause: 55 ticks of the BIOS clock (bios_clock.h), about three seconds.
const uint32_t kPauseTicks = 55;

// One local enable (05h) or disable (06h) through the program's own pack,
// of which only AH is written: every other field goes to the driver as the
// previous call left it. On AX = 0001h the panel at once, the pause and the
// panel again; otherwise "Error: XXh" completes the label's line.
void RunLocalTest(const char* label, uint8_t function, RegisterPack& pack,
                  A20Status& status);

// "3 Seconds Wait...", then halts until the tick count has moved on by 55.
void WaitThreeSeconds();

}  // namespace belmiro
