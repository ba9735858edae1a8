#include "xms_driver.h"

#include "a20_switch.h"
#include "himemx.h"
#include "pc.h"

namespace sim {

namespace {

void Record(Pc& pc, bool far_call, const RegisterPack& received,
            const RegisterPack& returned, uint64_t at_ns) {
  XmsDriver& xms = pc.xms;
  if (xms.records.size() >= XmsDriver::kRecordLimit) return;
  xms.records.push_back(
      {far_call, received, returned, pc.interrupts_enabled, at_ns, pc.trace.size()});
}

// The driver switches the line as its code does, by port I/O through the
// devices' own handlers (a20_switch.h), made as the driver's.
void SwitchLine(Pc& pc, bool on) {
  switch (pc.xms.gate) {
    case XmsGate::Kbc: SwitchA20ByKbc(pc, BusMaster::Driver, on); break;
    case XmsGate::Port92: SwitchA20ByPort92(pc, BusMaster::Driver, on); break;
    case XmsGate::None: break;
  }
}

void Succeed(RegisterPack& pack) { pack.AX = kXmsSuccess; }

void Fail(RegisterPack& pack, uint8_t code) {
  pack.AX = 0x0000;
  pack.BL = code;
}

// 05h: counts the request and makes sure the line is on. A driver that can
// switch checks its work, as drivers do with a wrap test; one that cannot
// (gate None) reports success and the line stays as it is. A driver that
// moves the gate at the first enable only takes any later one as done.
// A driver without a count switches at every call; one that does not look
// at the line answers success whatever it did.
void LocalEnable(Pc& pc, RegisterPack& pack) {
  XmsDriver& xms = pc.xms;
  bool moves_gate = !xms.counts || xms.enable_gate == XmsEnableGate::Always ||
                    xms.local_enables == 0;
  if (xms.gate != XmsGate::None && moves_gate) {
    SwitchLine(pc, true);
    if (xms.checks_line && !A20Seen(pc)) return Fail(pack, kXmsA20Error);
  }
  if (xms.counts) ++xms.local_enables;
  Succeed(pack);
}

// 06h: cancels one local enable. While other local enables are outstanding
// the line stays on and the call has done its job. When none is left the
// line goes off; if it is still on afterwards (another source holds it),
// that is the definition's "A20 still enabled". With none outstanding, a
// driver that refuses such a disable answers A20 error and leaves the line.
void LocalDisable(Pc& pc, RegisterPack& pack) {
  XmsDriver& xms = pc.xms;
  if (xms.counts && xms.local_enables == 0 && xms.zero_disable == XmsZeroDisable::Fail) {
    return Fail(pack, kXmsA20Error);
  }
  if (xms.local_enables > 0) --xms.local_enables;
  if (xms.local_enables > 0 || xms.gate == XmsGate::None) return Succeed(pack);
  SwitchLine(pc, false);
  if (xms.checks_line && A20Seen(pc)) return Fail(pack, kXmsA20StillEnabled);
  Succeed(pack);
}

// Returns the script entry in force for this call of the function, or null
// when the function has no script.
const XmsScriptEntry* NextScripted(XmsDriver& xms, uint8_t function) {
  const XmsScriptEntry* last = nullptr;
  size_t seen = 0;
  size_t wanted = xms.script_used[function];
  for (const XmsScriptEntry& entry : xms.script) {
    if (entry.function != function) continue;
    last = &entry;
    if (seen++ == wanted) break;
  }
  if (last != nullptr && wanted < seen) ++xms.script_used[function];
  return last;
}

// The driver's own code: a V86 manager's hook takes the A20 functions
// first; the version words are the driver's fields whichever code answers;
// HimemX's code or the generic model answers the rest.
void RunModel(Pc& pc, RegisterPack& pack) {
  XmsDriver& xms = pc.xms;
  if (V86XmsA20(pc, pack)) return;
  if (pack.AH == kXmsGetVersion) {
    pack.AX = xms.version;
    pack.BX = xms.revision;
    pack.DX = xms.hma_dx;
    return;
  }
  if (xms.model == XmsModel::HimemX) return HimemxFunction(pc, pack);
  switch (pack.AH) {
    case kXmsLocalEnableA20:
      LocalEnable(pc, pack);
      break;
    case kXmsLocalDisableA20:
      LocalDisable(pc, pack);
      break;
    case kXmsQueryA20:
      pack.AX = A20Seen(pc) ? 0x0001 : 0x0000;
      pack.BL = 0x00;
      break;
    default:
      Fail(pack, kXmsNotImplemented);
      break;
  }
}

void RunFunction(Pc& pc, RegisterPack& pack) {
  const XmsScriptEntry* scripted = NextScripted(pc.xms, pack.AH);
  if (scripted != nullptr && !scripted->model) {
    pack.AX = scripted->ax;
    pack.BL = scripted->bl;
    return;
  }
  RunModel(pc, pack);
}

}  // namespace

void XmsMultiplex(Pc& pc, RegisterPack& pack) {
  XmsDriver& xms = pc.xms;
  uint64_t at_ns = pc.clock.now_ns;
  AdvanceTime(pc, xms.cost_ns);
  ++xms.multiplex_calls;
  RegisterPack received = pack;
  if (xms.present) {
    if (pack.AX == kXmsInstallationCheck) {
      pack.AL = xms.check_al;
      if (xms.check_ah_set) pack.AH = xms.check_ah;
      if (xms.check_bx_set) pack.BX = xms.check_bx;
    } else if (pack.AX == kXmsGetEntryAddress) {
      pack.BX = xms.entry.offset;
      pack.ES = xms.entry.segment;
    }
  }
  // INT saves the flags and IRET restores them: the pack's flags come back.
  Record(pc, false, received, pack, at_ns);
}

void XmsEntryCall(Pc& pc, RegisterPack& pack) {
  XmsDriver& xms = pc.xms;
  uint64_t at_ns = pc.clock.now_ns;
  AdvanceTime(pc, xms.cost_ns);
  ++xms.calls[pack.AH];
  RegisterPack received = pack;
  RunFunction(pc, pack);
  // The driver returns with RETF: the arithmetic flags are those of its last
  // instruction, a test of AX; the interrupt and direction flags are kept.
  pack.EFLAGS &= ~(kFlagCarry | kFlagZero);
  if (pack.AX == 0) pack.EFLAGS |= kFlagZero;
  Record(pc, true, received, pack, at_ns);
}

bool XmsCallForDos(Pc& pc, uint8_t function) {
  AdvanceTime(pc, pc.xms.cost_ns);
  RegisterPack pack = {};
  pack.AH = function;
  RunModel(pc, pack);
  return pack.AX == kXmsSuccess;
}

bool LoadXmsDriver(Pc& pc) {
  if (!pc.xms.present || pc.xms.model != XmsModel::HimemX) return true;
  return LoadHimemx(pc);
}

bool XmsReaches(const Pc& pc, FarAddress target) {
  // Where the entry itself may be is XmsEntryFault's rule (xms_host.h).
  return pc.xms.present && Linear(target.segment, target.offset) ==
                                Linear(pc.xms.entry.segment, pc.xms.entry.offset);
}

}  // namespace sim
