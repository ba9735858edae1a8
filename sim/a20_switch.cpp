#include "a20_switch.h"

namespace sim {

namespace {

constexpr uint8_t kKbcOutputA20On = 0xDF;
constexpr uint8_t kKbcOutputA20Off = 0xDD;
constexpr uint32_t kKbcPolls = 65536;

}  // namespace

void WaitKbcInputEmpty(Pc& pc, BusMaster by) {
  for (uint32_t poll = 0; poll < kKbcPolls; ++poll) {
    if (poll > 0) AdvanceTime(pc, pc.costs.port_ns);
    if ((ReadPort(pc, kKbcStatusPort, by) & kKbcStatusInputFull) == 0) return;
  }
}

void SwitchA20ByKbc(Pc& pc, BusMaster by, bool on) {
  WaitKbcInputEmpty(pc, by);
  WritePort(pc, kKbcStatusPort, kKbcCmdWriteOutputPort, by);
  WaitKbcInputEmpty(pc, by);
  WritePort(pc, kKbcDataPort, on ? kKbcOutputA20On : kKbcOutputA20Off, by);
  WaitKbcInputEmpty(pc, by);
}

void SwitchA20ByPort92(Pc& pc, BusMaster by, bool on) {
  uint8_t value = ReadPort(pc, kPort92, by);
  value = on ? uint8_t(value | kPort92A20) : uint8_t(value & ~kPort92A20);
  WritePort(pc, kPort92, uint8_t(value & ~kPort92Reset), by);
}

}  // namespace sim
