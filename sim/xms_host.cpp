#include "xms_host.h"

#include <cstdio>

#include "xms_driver.h"

namespace sim {

namespace {

// The called code runs with the interrupt flag of the pack, as the gate's
// POPFD leaves it; afterwards the gate gives the caller its own flag back. A
// timer interrupt that came while the flag was off is served the moment it
// is on again.
void LoadInterruptFlag(Pc& pc, bool enabled) {
  if (pc.interrupts_enabled != enabled) SetInterruptFlag(pc, enabled);
}

// The first megabyte as DOS leaves it to a program, by linear address: the
// regions where driver code can be, and what is everywhere else.
struct MemoryRegion {
  uint32_t begin, end;
  const char* other;  // null: a driver can be here
};

constexpr uint32_t kBiosDataEnd = 0x500;
constexpr uint32_t kPspBytes = 0x100;
constexpr uint32_t kConventionalEnd = 0xA0000;
constexpr uint32_t kUpperMemoryBegin = 0xC0000;
constexpr uint32_t kBiosRomBegin = 0xF0000;

// Stands in the table for the program's memory, whose text names the PSP:
// it is written only when a far call goes there, not at every call.
const char kProgramMemory[] = "the program's memory";
const char kHighMemory[] =
    "the HMA past 1 MB, whose code would vanish as the driver switched A20 off";

// What is at linear instead of a driver, or null where a driver can be.
const char* NoDriverRegion(const Pc& pc, uint32_t linear) {
  uint32_t psp = uint32_t(pc.psp_segment) * 16;
  const MemoryRegion regions[] = {
      {0, kBiosDataEnd, "the interrupt vector table and the BIOS data area"},
      {kBiosDataEnd, psp, nullptr},
      {psp, psp + kPspBytes, "the program's PSP"},
      {psp + kPspBytes, kConventionalEnd, kProgramMemory},
      {kConventionalEnd, kUpperMemoryBegin, "video memory"},
      {kUpperMemoryBegin, kBiosRomBegin, nullptr},
      {kBiosRomBegin, kFirstMegabyte, "the BIOS ROM"},
  };
  for (const MemoryRegion& region : regions) {
    if (linear >= region.begin && linear < region.end) return region.other;
  }
  return kHighMemory;
}

std::string RegionText(const Pc& pc, const char* region) {
  if (region != kProgramMemory) return region;
  char program[96];
  std::snprintf(program, sizeof program, "%s (its PSP at %04X:0000 up to 640 KiB)",
                kProgramMemory, pc.psp_segment);
  return program;
}

}  // namespace

// Asked at every far call: the text is made only for an entry that fails.
std::string XmsEntryFault(const Pc& pc, FarAddress entry) {
  uint32_t begin = Linear(entry.segment, entry.offset);
  const char* at = NoDriverRegion(pc, begin);
  const char* end = NoDriverRegion(pc, begin + kXmsEntryCodeBytes - 1);
  if (at == nullptr && end == nullptr) return "";
  std::string why = at != nullptr ? "in " + RegionText(pc, at)
                                  : "its code would run into " + RegionText(pc, end);
  char text[160];
  std::snprintf(text, sizeof text, "far call to %04X:%04X, where no XMS driver can be: %s",
                entry.segment, entry.offset, why.c_str());
  return text;
}

void SoftwareInterrupt(Pc& pc, uint8_t number, RegisterPack& pack) {
  if (number != kMultiplexInterrupt && number != kBiosSystemInterrupt) {
    char text[64];
    std::snprintf(text, sizeof text, "no handler for INT %02Xh", number);
    RaiseFault(text);
  }
  bool caller_interrupts = pc.interrupts_enabled;
  LoadInterruptFlag(pc, (pack.EFLAGS & kFlagInterrupt) != 0);
  if (number == kBiosSystemInterrupt) {
    BiosSystemInterrupt(pc, pack);
  } else {
    XmsMultiplex(pc, pack);
  }
  LoadInterruptFlag(pc, caller_interrupts);
}

void FarCall(Pc& pc, FarAddress target, RegisterPack& pack) {
  if (!XmsReaches(pc, target)) {
    char text[64];
    std::snprintf(text, sizeof text, "far call to %04X:%04X where no code is",
                  target.segment, target.offset);
    RaiseFault(text);
  }
  std::string misplaced = XmsEntryFault(pc, pc.xms.entry);
  if (!misplaced.empty()) RaiseFault(misplaced);
  bool caller_interrupts = pc.interrupts_enabled;
  LoadInterruptFlag(pc, (pack.EFLAGS & kFlagInterrupt) != 0);
  XmsEntryCall(pc, pack);
  // The driver's own port I/O goes over the same board as the program's.
  StopIfReset(pc);
  LoadInterruptFlag(pc, caller_interrupts);
}

}  // namespace sim
