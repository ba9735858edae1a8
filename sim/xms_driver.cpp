#include "xms_driver.h"

#include <cstdlib>

#include "pc.h"

namespace sim {

namespace {

// ---------------------------------------------------------------------------
// Multiplex interrupt 2Fh
// ---------------------------------------------------------------------------

constexpr uint8_t kMultiplexXms = 0x43;
constexpr uint8_t kInstallationCheck = 0x00;
constexpr uint8_t kGetEntryAddress = 0x10;

// ---------------------------------------------------------------------------
// Driver functions
// ---------------------------------------------------------------------------

constexpr uint8_t kGetVersion = 0x00;
constexpr uint8_t kLocalEnableA20 = 0x05;
constexpr uint8_t kLocalDisableA20 = 0x06;
constexpr uint8_t kQueryA20 = 0x07;

constexpr uint8_t kKbcOutA20 = 0x02;
constexpr uint8_t kPort92A20 = 0x02;

// The interrupt vectors fill the first 1 KiB: no driver code lives there.
constexpr uint32_t kVectorTableEnd = 0x400;

uint32_t Linear(FarAddress address) {
  return uint32_t(address.segment) * 16 + address.offset;
}

void Record(Pc& pc, bool far_call, const RegisterPack& received,
            const RegisterPack& returned, uint64_t at_ns) {
  XmsDriver& xms = pc.xms;
  if (xms.records.size() >= XmsDriver::kRecordLimit) return;
  xms.records.push_back(
      {far_call, received, returned, pc.interrupts_enabled, at_ns, pc.trace.size()});
}

// The driver's own code writes the gate bit; the rest of the register stays
// as it was. A port 92h that is absent or read-only does not take the write.
void SwitchLine(Pc& pc, bool on) {
  switch (pc.xms.gate) {
    case XmsGate::Kbc:
      pc.kbc.output_port = on ? uint8_t(pc.kbc.output_port | kKbcOutA20)
                              : uint8_t(pc.kbc.output_port & ~kKbcOutA20);
      break;
    case XmsGate::Port92:
      if (pc.port92.mode != Port92Mode::Present) break;
      pc.port92.value = on ? uint8_t(pc.port92.value | kPort92A20)
                           : uint8_t(pc.port92.value & ~kPort92A20);
      break;
    case XmsGate::None:
      break;
  }
}

void Succeed(RegisterPack& pack) { pack.AX = 0x0001; }

void Fail(RegisterPack& pack, uint8_t code) {
  pack.AX = 0x0000;
  pack.BL = code;
}

// 05h: counts the request and makes sure the line is on. A driver that can
// switch checks its work, as drivers do with a wrap test; one that cannot
// (gate None) reports success and the line stays as it is.
void LocalEnable(Pc& pc, RegisterPack& pack) {
  XmsDriver& xms = pc.xms;
  if (xms.gate != XmsGate::None) {
    SwitchLine(pc, true);
    if (!A20Line(pc)) return Fail(pack, kXmsA20Error);
  }
  ++xms.local_enables;
  Succeed(pack);
}

// 06h: cancels one local enable. While other local enables are outstanding
// the line stays on and the call has done its job. When none is left the
// line goes off; if it is still on afterwards (another source holds it),
// that is the definition's "A20 still enabled".
void LocalDisable(Pc& pc, RegisterPack& pack) {
  XmsDriver& xms = pc.xms;
  if (xms.local_enables > 0) --xms.local_enables;
  if (xms.local_enables > 0 || xms.gate == XmsGate::None) return Succeed(pack);
  SwitchLine(pc, false);
  if (A20Line(pc)) return Fail(pack, kXmsA20StillEnabled);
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

void RunFunction(Pc& pc, RegisterPack& pack) {
  XmsDriver& xms = pc.xms;
  uint8_t function = pack.AH;
  const XmsScriptEntry* scripted = NextScripted(xms, function);
  if (scripted != nullptr && !scripted->model) {
    pack.AX = scripted->ax;
    pack.BL = scripted->bl;
    return;
  }
  switch (function) {
    case kGetVersion:
      pack.AX = xms.version;
      pack.BX = xms.revision;
      pack.DX = xms.hma_dx;
      break;
    case kLocalEnableA20:
      LocalEnable(pc, pack);
      break;
    case kLocalDisableA20:
      LocalDisable(pc, pack);
      break;
    case kQueryA20:
      pack.AX = A20Line(pc) ? 0x0001 : 0x0000;
      pack.BL = 0x00;
      break;
    default:
      Fail(pack, kXmsNotImplemented);
      break;
  }
}

}  // namespace

void XmsMultiplex(Pc& pc, RegisterPack& pack) {
  XmsDriver& xms = pc.xms;
  uint64_t at_ns = pc.clock.now_ns;
  AdvanceTime(pc, xms.cost_ns);
  ++xms.multiplex_calls;
  RegisterPack received = pack;
  if (xms.present && pack.AH == kMultiplexXms) {
    if (pack.AL == kInstallationCheck) {
      pack.AL = xms.check_al;
      if (xms.check_ah_set) pack.AH = xms.check_ah;
      if (xms.check_bx_set) pack.BX = xms.check_bx;
    } else if (pack.AL == kGetEntryAddress) {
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

bool XmsReaches(const Pc& pc, FarAddress target) {
  uint32_t linear = Linear(target);
  return pc.xms.present && linear >= kVectorTableEnd && linear == Linear(pc.xms.entry);
}

// ---------------------------------------------------------------------------
// Machine description
// ---------------------------------------------------------------------------

namespace {

// Hex numbers as DOS people write them: 0FE1, 0FE1h, 0x0FE1.
bool ParseHex(std::string text, unsigned long max, unsigned long* value) {
  if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
  if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) text = text.substr(2);
  if (text.empty() || text.size() > 8) return false;
  char* end = nullptr;
  unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
  if (*end != '\0' || parsed > max || text[0] == '-' || text[0] == '+') return false;
  *value = parsed;
  return true;
}

bool ParseFarAddress(const std::string& text, FarAddress* address) {
  size_t colon = text.find(':');
  unsigned long segment, offset;
  if (colon == std::string::npos || !ParseHex(text.substr(0, colon), 0xFFFF, &segment) ||
      !ParseHex(text.substr(colon + 1), 0xFFFF, &offset)) {
    return false;
  }
  *address = FarAddress{uint16_t(offset), uint16_t(segment)};
  return true;
}

// FN:AX:BL or FN:model, entries separated by commas.
bool ParseScript(const std::string& text, std::vector<XmsScriptEntry>* script) {
  std::vector<XmsScriptEntry> parsed;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                     : comma - start);
    size_t first = item.find(':');
    if (first == std::string::npos) return false;
    unsigned long function, ax, bl;
    if (!ParseHex(item.substr(0, first), 0xFF, &function)) return false;
    std::string rest = item.substr(first + 1);
    if (rest == "model") {
      parsed.push_back({uint8_t(function), true, 0, 0});
    } else {
      size_t second = rest.find(':');
      if (second == std::string::npos || !ParseHex(rest.substr(0, second), 0xFFFF, &ax) ||
          !ParseHex(rest.substr(second + 1), 0xFF, &bl)) {
        return false;
      }
      parsed.push_back({uint8_t(function), false, uint16_t(ax), uint8_t(bl)});
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  script->insert(script->end(), parsed.begin(), parsed.end());
  return true;
}

}  // namespace

bool ApplyXmsOption(Pc& pc, const std::string& name, const std::string& value,
                    bool* known, std::string* error) {
  XmsDriver& xms = pc.xms;
  unsigned long number;
  *known = true;
  auto bad = [&]() {
    *error = "bad machine option: " + name + "=" + value;
    return false;
  };

  if (name == "--xms") {
    if (value == "present") xms.present = true;
    else if (value == "absent") xms.present = false;
    else return bad();
    return true;
  }
  if (name == "--xms-check-al" || name == "--xms-check-ah") {
    if (!ParseHex(value, 0xFF, &number)) return bad();
    if (name == "--xms-check-al") {
      xms.check_al = uint8_t(number);
    } else {
      xms.check_ah_set = true;
      xms.check_ah = uint8_t(number);
    }
    return true;
  }
  if (name == "--xms-check-bx") {
    if (!ParseHex(value, 0xFFFF, &number)) return bad();
    xms.check_bx_set = true;
    xms.check_bx = uint16_t(number);
    return true;
  }
  if (name == "--xms-entry") return ParseFarAddress(value, &xms.entry) || bad();
  if (name == "--xms-version" || name == "--xms-revision" || name == "--xms-dx") {
    if (!ParseHex(value, 0xFFFF, &number)) return bad();
    uint16_t* field = name == "--xms-version"    ? &xms.version
                      : name == "--xms-revision" ? &xms.revision
                                                 : &xms.hma_dx;
    *field = uint16_t(number);
    return true;
  }
  if (name == "--hma") {
    if (value == "present") xms.hma_dx = 0x0001;
    else if (value == "absent") xms.hma_dx = 0x0000;
    else return bad();
    return true;
  }
  if (name == "--xms-gate") {
    if (value == "kbc") xms.gate = XmsGate::Kbc;
    else if (value == "port92") xms.gate = XmsGate::Port92;
    else if (value == "none") xms.gate = XmsGate::None;
    else return bad();
    return true;
  }
  if (name == "--xms-script") return ParseScript(value, &xms.script) || bad();
  if (name == "--xms-cost") {
    char* end = nullptr;
    if (value.empty() || value[0] == '-') return bad();
    unsigned long long ns = std::strtoull(value.c_str(), &end, 10);
    if (*end != '\0') return bad();
    xms.cost_ns = ns;
    return true;
  }
  *known = false;
  return false;
}

std::string XmsOptionsHelp() {
  return
      "  --xms=present|absent      XMS driver behind INT 2Fh (default present)\n"
      "  --xms-check-al=HEX        AL its 4300h installation check returns (default 80h)\n"
      "  --xms-check-ah=HEX        AH it returns there too (default: AH left as loaded)\n"
      "  --xms-check-bx=HEX4       BX it returns there (default: BX left as loaded)\n"
      "  --xms-entry=SEG:OFF       entry address from 4310h (default 0FE1:0010)\n"
      "  --xms-version=HEX4        function 00h AX, XMS version (default 0300h)\n"
      "  --xms-revision=HEX4       function 00h BX, driver revision (default 035Fh)\n"
      "  --hma=present|absent      function 00h DX = 0001h or 0000h (default present)\n"
      "  --xms-dx=HEX4             function 00h DX as given\n"
      "  --xms-gate=kbc|port92|none  how functions 05h/06h switch A20 (default kbc);\n"
      "                            none: they report success and the line stays\n"
      "  --xms-script=FN:AX:BL[,...]  scripted answers for function FN, used in order,\n"
      "                            the last one repeating; FN:model lets the driver\n"
      "                            answer that call itself; may be given again\n"
      "  --xms-cost=NS             virtual time of each driver call (default 2000)\n";
}

}  // namespace sim
