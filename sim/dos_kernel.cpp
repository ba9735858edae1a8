#include "dos_kernel.h"

#include "board.h"
#include "pc.h"
#include "xms_driver.h"

namespace sim {

namespace {

void EnableForDos(Pc& pc) {
  ++pc.dos.xms_enables;
  XmsLocalEnableForDos(pc);
}

}  // namespace

void StartDos(Pc& pc) {
  if (!pc.dos.high || !pc.xms.present) return;
  Clock clock = pc.clock;
  uint32_t ticks = TickCount(pc);
  uint8_t midnight = pc.memory[kMidnightFlagAddress];
  EnableForDos(pc);
  // The rest of the boot runs long after that switch: a slow gate has
  // settled before any program starts.
  SettleNow(pc.board);
  pc.clock = clock;
  SetTickCount(pc, ticks);
  pc.memory[kMidnightFlagAddress] = midnight;
  pc.driver_trace.clear();
  pc.driver_port_accesses = 0;
}

void EnterDos(Pc& pc) {
  if (!pc.dos.high || !pc.xms.present || A20Line(pc)) return;
  EnableForDos(pc);
}

}  // namespace sim
