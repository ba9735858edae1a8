#include "bios_a20.h"

#include "pc.h"

namespace sim {

namespace {

constexpr uint8_t kA20Functions = 0x24;
constexpr uint8_t kDisable = 0x00;
constexpr uint8_t kEnable = 0x01;
constexpr uint8_t kStatus = 0x02;
constexpr uint8_t kSupport = 0x03;

// AH of a failed call: the function is unknown, or the 8042 is locked.
constexpr uint8_t kUnsupported = 0x86;
constexpr uint8_t kSecureMode = 0x01;

// The output port bytes AT BIOSes write: reset line high, keyboard clock
// and data lines as the controller drives them, A20 on or off.
constexpr uint8_t kKbcOutA20On = 0xDF;
constexpr uint8_t kKbcOutA20Off = 0xDD;
// The BIOS's own bound for the controller to take a byte.
constexpr uint32_t kKbcPolls = 0x10000;

void SetCarry(RegisterPack& pack, bool set) {
  pack.EFLAGS = set ? (pack.EFLAGS | kFlagCarry) : (pack.EFLAGS & ~kFlagCarry);
}

void Fail(RegisterPack& pack, uint8_t code) {
  pack.AH = code;
  SetCarry(pack, true);
}

void Done(RegisterPack& pack) {
  pack.AH = 0x00;
  SetCarry(pack, false);
}

// The BIOS's own port I/O goes to the driver's trace, marked as the
// BIOS's, as code outside the program; its time is part of the call, each
// repeated poll one bus cycle.
uint8_t In(Pc& pc, uint16_t port) { return ReadPort(pc, port, BusMaster::Bios); }

void Out(Pc& pc, uint16_t port, uint8_t value) {
  WritePort(pc, port, value, BusMaster::Bios);
}

void KbcWaitInputEmpty(Pc& pc) {
  for (uint32_t poll = 0; poll < kKbcPolls; ++poll) {
    if (poll > 0) AdvanceTime(pc, pc.costs.port_ns);
    if ((In(pc, kKbcStatusPort) & kKbcStatusInputFull) == 0) return;
  }
}

void Switch(Pc& pc, bool on) {
  switch (pc.bios_a20.gate) {
    case BiosA20Gate::Port92: {
      uint8_t value = In(pc, kPort92);
      value = on ? uint8_t(value | kPort92A20) : uint8_t(value & ~kPort92A20);
      Out(pc, kPort92, uint8_t(value & ~kPort92Reset));
      break;
    }
    case BiosA20Gate::Kbc:
      KbcWaitInputEmpty(pc);
      Out(pc, kKbcStatusPort, kKbcCmdWriteOutputPort);
      KbcWaitInputEmpty(pc);
      Out(pc, kKbcDataPort, on ? kKbcOutA20On : kKbcOutA20Off);
      KbcWaitInputEmpty(pc);
      break;
    case BiosA20Gate::None:
      break;
  }
}

void A20Service(Pc& pc, RegisterPack& pack) {
  BiosA20& bios = pc.bios_a20;
  uint8_t function = pack.AL;
  if (bios.mode == BiosA20Mode::Unanswered) return;
  if (function > kSupport) return Fail(pack, kUnsupported);
  ++bios.calls[function];
  if (bios.mode == BiosA20Mode::Absent) return Fail(pack, kUnsupported);
  switch (function) {
    case kDisable:
    case kEnable:
      if (bios.mode == BiosA20Mode::Failing) return Fail(pack, kSecureMode);
      Switch(pc, function == kEnable);
      return Done(pack);
    case kStatus:
      pack.AL = A20Line(pc) ? 0x01 : 0x00;
      return Done(pack);
    default:
      pack.BX = bios.support;
      return Done(pack);
  }
}

}  // namespace

void BiosSystemInterrupt(Pc& pc, RegisterPack& pack) {
  AdvanceTime(pc, pc.bios_a20.cost_ns);
  if (pack.AH == kA20Functions) return A20Service(pc, pack);
  ++pc.bios_a20.other_calls;
  Fail(pack, kUnsupported);
}

}  // namespace sim
