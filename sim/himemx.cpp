#include "himemx.h"

#include <cstring>

#include "a20_switch.h"
#include "bios_a20_service.h"
#include "pc.h"
#include "xms_functions.h"

namespace sim {

namespace {

// LOOP with CX = 0 counts 65536 times.
constexpr uint32_t kPolls = 65536;
constexpr uint8_t kKbcOutA20Off = 0xDD;
constexpr uint8_t kKbcCmdPulseNothing = 0xFF;  // pulse no output line: a pause

void Sync8042(Pc& pc) { WaitKbcInputEmpty(pc, BusMaster::Driver); }

void SwitchByKbc(Pc& pc, bool on) {
  Sync8042(pc);
  WritePort(pc, kKbcStatusPort, kKbcCmdWriteOutputPort, BusMaster::Driver);
  Sync8042(pc);
  WritePort(pc, kKbcDataPort, uint8_t(kKbcOutA20Off | (on ? kKbcOutA20 : 0)), BusMaster::Driver);
  Sync8042(pc);
  WritePort(pc, kKbcStatusPort, kKbcCmdPulseNothing, BusMaster::Driver);
  Sync8042(pc);
}

void SwitchFast(Pc& pc, bool on) {
  uint8_t value = ReadPort(pc, kPort92, BusMaster::Driver);
  if (((value & kPort92A20) != 0) == on) return;
  value = on ? uint8_t(value | kPort92A20) : uint8_t(value & ~kPort92A20);
  WritePort(pc, kPort92, value, BusMaster::Driver);
  for (uint32_t poll = 0; poll < kPolls; ++poll) {
    if (poll > 0) AdvanceTime(pc, pc.costs.port_ns);
    if (((ReadPort(pc, kPort92, BusMaster::Driver) & kPort92A20) != 0) == on) return;
  }
}

RegisterPack BiosCall(Pc& pc, uint16_t ax) {
  RegisterPack pack = {};
  pack.AX = ax;
  pack.EFLAGS = kFlagCarry;  // STC first: a BIOS that answers nothing fails
  BiosSystemInterrupt(pc, pack);
  return pack;
}

void Switch(Pc& pc, HimemxMethod routine, bool on) {
  switch (routine) {
    case HimemxMethod::Kbc: SwitchByKbc(pc, on); break;
    case HimemxMethod::Fast: SwitchFast(pc, on); break;
    case HimemxMethod::Bios: BiosCall(pc, on ? kBiosA20Enable : kBiosA20Disable); break;
    case HimemxMethod::Auto:
    case HimemxMethod::AlwaysOn: break;
  }
}

// Its test of a routine: off (from on), on, and off again.
bool RoutineSwitches(Pc& pc, HimemxMethod routine) {
  bool entry_on = HimemxSeesA20(pc);
  if (entry_on) Switch(pc, routine, false);
  if (HimemxSeesA20(pc)) return false;
  Switch(pc, routine, true);
  if (!HimemxSeesA20(pc)) return false;
  if (entry_on) return true;
  Switch(pc, routine, false);
  return !HimemxSeesA20(pc);
}

bool BiosAnswers(Pc& pc, uint16_t ax) {
  RegisterPack pack = BiosCall(pc, ax);
  return (pack.EFLAGS & kFlagCarry) == 0 && pack.AH == 0;
}

// The search of a driver loaded with the line off. The PS/2 test (INT 15h
// C0h, a Micro Channel board) fails on the simulated PC, whose BIOS has no
// system description, so it is left out here.
bool FindRoutine(Pc& pc, HimemxMethod* routine) {
  RegisterPack support = BiosCall(pc, kBiosA20Support);
  bool claims_port92 = (support.EFLAGS & kFlagCarry) == 0 && support.AH == 0 &&
                       (support.BL & kBiosSupportsPort92) != 0;
  if (claims_port92 && RoutineSwitches(pc, HimemxMethod::Fast)) {
    *routine = HimemxMethod::Fast;
  } else if (RoutineSwitches(pc, HimemxMethod::Kbc)) {
    *routine = HimemxMethod::Kbc;
  } else if (BiosAnswers(pc, kBiosA20Status) && RoutineSwitches(pc, HimemxMethod::Bios)) {
    *routine = HimemxMethod::Bios;
  } else if (RoutineSwitches(pc, HimemxMethod::Fast)) {
    *routine = HimemxMethod::Fast;
  } else {
    return false;
  }
  return true;
}

void Succeed(RegisterPack& pack) {
  pack.AX = 0x0001;
  pack.BL = 0x00;
}

void Fail(RegisterPack& pack, uint8_t code) {
  pack.AX = 0x0000;
  pack.BL = code;
}

void GlobalEnable(Pc& pc, RegisterPack& pack) {
  Switch(pc, pc.xms.himemx_routine, true);
  if (!HimemxSeesA20(pc)) return Fail(pack, kXmsA20Error);
  Succeed(pack);
}

void GlobalDisable(Pc& pc, RegisterPack& pack) {
  if (pc.xms.local_enables != 0) return Fail(pack, kXmsA20StillEnabled);
  Switch(pc, pc.xms.himemx_routine, false);
  if (HimemxSeesA20(pc)) return Fail(pack, kXmsA20StillEnabled);
  Succeed(pack);
}

}  // namespace

bool HimemxSeesA20(const Pc& pc) {
  uint8_t low[16];
  uint8_t high[16];
  for (uint16_t i = 0; i < 16; ++i) {
    low[i] = ReadByte(pc, 0x0000, uint16_t(0x10 + i));
    high[i] = ReadByte(pc, 0xFFFF, uint16_t(0x20 + i));
  }
  return std::memcmp(low, high, sizeof low) != 0;
}

void HimemxFunction(Pc& pc, RegisterPack& pack) {
  XmsDriver& xms = pc.xms;
  switch (pack.AH) {
    case kXmsGlobalEnableA20: return GlobalEnable(pc, pack);
    case kXmsGlobalDisableA20: return GlobalDisable(pc, pack);
    case kXmsLocalEnableA20:
      // The count is a word, raised before the switch is tried.
      xms.local_enables = (xms.local_enables + 1) & 0xFFFF;
      if (xms.local_enables == 1) return GlobalEnable(pc, pack);
      return Succeed(pack);
    case kXmsLocalDisableA20:
      if (xms.local_enables == 0) return Fail(pack, kXmsA20Error);
      if (--xms.local_enables != 0) return Fail(pack, kXmsA20StillEnabled);
      return GlobalDisable(pc, pack);
    case kXmsQueryA20:
      pack.AX = HimemxSeesA20(pc) ? 0x0001 : 0x0000;
      pack.BL = 0x00;
      return;
    default:
      return Fail(pack, kXmsNotImplemented);
  }
}

bool LoadHimemx(Pc& pc) {
  XmsDriver& xms = pc.xms;
  xms.local_enables = 0;
  if (xms.himemx_method != HimemxMethod::Auto) {
    xms.himemx_routine = xms.himemx_method;
    return true;
  }
  if (HimemxSeesA20(pc)) {
    xms.himemx_routine = HimemxMethod::AlwaysOn;
    return true;
  }
  return FindRoutine(pc, &xms.himemx_routine);
}

}  // namespace sim
