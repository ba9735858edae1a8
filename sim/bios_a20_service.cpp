#include "bios_a20_service.h"

#include "a20_switch.h"
#include "pc.h"

namespace sim {

namespace {

// AH of a failed switch: the 8042 is locked (secure mode).
constexpr uint8_t kSecureMode = 0x01;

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

// The BIOS switches the line as its code does, by port I/O through the
// devices' own handlers (a20_switch.h), made as the BIOS's. Through port 92h
// it writes only a bit that is not yet as asked, as SeaBIOS does: on QEMU,
// where the last write sets the line, 2400h with port 92h clear leaves an
// 8042 that holds the line alone.
void Switch(Pc& pc, bool on) {
  switch (pc.bios_a20.gate) {
    case BiosA20Gate::Port92: {
      uint8_t value = ReadPort(pc, kPort92, BusMaster::Bios);
      uint8_t wanted = on ? uint8_t(value | kPort92A20) : uint8_t(value & ~kPort92A20);
      if (wanted != value) WritePort(pc, kPort92, uint8_t(wanted & ~kPort92Reset), BusMaster::Bios);
      break;
    }
    case BiosA20Gate::Kbc: SwitchA20ByKbc(pc, BusMaster::Bios, on); break;
    case BiosA20Gate::None: break;
  }
}

void A20Service(Pc& pc, RegisterPack& pack) {
  BiosA20& bios = pc.bios_a20;
  uint16_t function = pack.AX;
  if (bios.mode == BiosA20Mode::Unanswered) return;
  if (function > kBiosA20Support) return Fail(pack, kBiosUnsupported);
  ++bios.calls[function - kBiosA20Disable];
  if (bios.mode == BiosA20Mode::Absent) return Fail(pack, kBiosUnsupported);
  switch (function) {
    case kBiosA20Disable:
    case kBiosA20Enable:
      if (bios.mode == BiosA20Mode::Failing) return Fail(pack, kSecureMode);
      Switch(pc, function == kBiosA20Enable);
      return Done(pack);
    case kBiosA20Status:
      pack.AL = bios.status == BiosA20Status::Port92
                    ? (ReadPort(pc, kPort92, BusMaster::Bios) >> 1) & 0x01
                    : (A20Seen(pc) ? 0x01 : 0x00);
      return Done(pack);
    default:
      pack.BX = bios.support;
      return Done(pack);
  }
}

}  // namespace

void BiosSystemInterrupt(Pc& pc, RegisterPack& pack) {
  AdvanceTime(pc, pc.bios_a20.cost_ns);
  // A V86 manager's handler comes before the BIOS's (v86_manager.h).
  if (V86BiosA20(pc, pack)) return;
  // AH = 24h: the A20 functions, AL which one.
  if (pack.AH == uint8_t(kBiosA20Disable >> 8)) return A20Service(pc, pack);
  ++pc.bios_a20.other_calls;
  Fail(pack, kBiosUnsupported);
}

}  // namespace sim
