#include "v86_manager.h"

#include "pc.h"
#include "xms_functions.h"

namespace sim {

namespace {

// The manager remaps the 64 KiB above 1 MB; with NOA20 it leaves them.
void SetEmulatedA20(V86Manager& v86, bool on) {
  if (v86.emulates_a20) v86.a20 = on;
}

uint8_t WithEmulatedBit(const V86Manager& v86, uint8_t value, uint8_t bit) {
  return v86.a20 ? uint8_t(value | bit) : uint8_t(value & ~bit);
}

void Answer(const Pc& pc, RegisterPack& pack, bool ok, uint8_t code) {
  pack.AX = ok ? 0x0001 : 0x0000;
  // JemmEx's own driver hands back BL = 0 on success; Jemm386's hook
  // writes BL only with an error.
  if (!ok) pack.BL = code;
  else if (pc.v86.kind == V86ManagerKind::JemmEx) pack.BL = 0x00;
}

}  // namespace

bool V86Active(const Pc& pc) { return pc.v86.kind != V86ManagerKind::None; }

bool V86Traps(const Pc& pc, uint16_t port) {
  if (!V86Active(pc)) return false;
  return port == kPort92 || port == kKbcStatusPort ||
         (port == kKbcDataPort && pc.v86.port60_armed);
}

uint8_t V86PortRead(Pc& pc, uint16_t port) {
  V86Manager& v86 = pc.v86;
  uint8_t value = DevicePortRead(pc, port);
  if (port == kKbcStatusPort) return value;
  if (port == kKbcDataPort) {
    v86.port60_armed = false;
    return WithEmulatedBit(v86, value, kKbcOutA20);
  }
  return WithEmulatedBit(v86, value, kPort92A20);
}

void V86PortWrite(Pc& pc, uint16_t port, uint8_t value) {
  V86Manager& v86 = pc.v86;
  if (port == kKbcStatusPort) {
    v86.port60_armed = (value & 0xFE) == kKbcCmdReadOutputPort;
    DevicePortWrite(pc, port, value);
    return;
  }
  if (port == kKbcDataPort) {
    v86.port60_armed = false;
    SetEmulatedA20(v86, (value & kKbcOutA20) != 0);
    DevicePortWrite(pc, port, uint8_t(value | kKbcOutA20));
    return;
  }
  SetEmulatedA20(v86, (value & kPort92A20) != 0);
  DevicePortWrite(pc, port, uint8_t((value | kPort92A20) & ~kPort92Reset));
}

// The count is a byte (the local enables) beside a flag (the global
// enable); the emulated line is on while either is non-zero, and every
// call that ends with it so sets the page tables again.
bool V86XmsA20(Pc& pc, RegisterPack& pack) {
  V86Manager& v86 = pc.v86;
  uint8_t function = pack.AH;
  if (!V86Active(pc) || function < kXmsGlobalEnableA20 || function > kXmsLocalDisableA20) {
    return false;
  }
  uint8_t count = v86.local_count;
  bool global = v86.global_enable;
  switch (function) {
    case kXmsGlobalEnableA20: global = true; break;
    case kXmsGlobalDisableA20:
      global = false;
      if (count != 0) {
        v86.global_enable = global;
        Answer(pc, pack, false, kXmsA20StillEnabled);
        return true;
      }
      break;
    case kXmsLocalEnableA20:
      if (count == 0xFF) {
        Answer(pc, pack, false, kXmsA20Error);
        return true;
      }
      ++count;
      break;
    default:
      if (count == 0) {
        // No local enable to cancel: a global enable in force is taken back
        // instead; without one the call fails and nothing changes.
        if (!global) {
          Answer(pc, pack, false, kXmsA20Error);
          return true;
        }
        global = false;
        break;
      }
      --count;
      if (count != 0 || global) {
        v86.local_count = count;
        v86.global_enable = global;
        Answer(pc, pack, false, kXmsA20StillEnabled);
        return true;
      }
      break;
  }
  v86.local_count = count;
  v86.global_enable = global;
  SetEmulatedA20(v86, count != 0 || global);
  Answer(pc, pack, true, 0);
  return true;
}

bool V86BiosA20(Pc& pc, RegisterPack& pack) {
  if (!V86Active(pc) || (pack.AX != kBiosA20Disable && pack.AX != kBiosA20Enable)) return false;
  pack.AH = kBiosUnsupported;
  pack.EFLAGS |= kFlagCarry;
  return true;
}

std::string LoadV86Manager(Pc& pc) {
  V86Manager& v86 = pc.v86;
  if (!V86Active(pc)) return "";
  if (!pc.xms.present) {
    return v86.kind == V86ManagerKind::Jemm386
               ? "--v86-manager=jemm386 needs an XMS driver below it, not --xms=absent"
               : "--v86-manager=jemmex is an XMS driver itself, not --xms=absent";
  }
  v86.a20 = true;
  v86.port60_armed = false;
  v86.local_count = 2;
  v86.global_enable = false;
  if (v86.kind == V86ManagerKind::Jemm386) {
    // Its loader's last step: one local disable through the driver chain,
    // which its own hook answers.
    RegisterPack pack = {};
    pack.AH = kXmsLocalDisableA20;
    V86XmsA20(pc, pack);
  }
  return "";
}

}  // namespace sim
