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

constexpr uint32_t kBiosDataEnd = 0x500;
constexpr uint32_t kParagraphBytes = 16;
constexpr uint32_t kConventionalEnd = 0xA0000;
constexpr uint32_t kUpperMemoryBegin = 0xC0000;
constexpr uint32_t kBiosRomBegin = 0xF0000;

// Stands for the program's block, whose text names the block: it is
// written only when a far call goes there, not at every call.
const char kProgramMemory[] = "the program's memory";

// The end of the program's block (its PSP included), by linear address.
uint32_t ProgramEnd(const Pc& pc) {
  uint32_t psp = uint32_t(pc.psp_segment) * 16;
  if (pc.program_paragraphs == 0) return kConventionalEnd;
  uint32_t end = psp + pc.program_paragraphs * 16;
  return end < kConventionalEnd ? end : kConventionalEnd;
}

// What is at linear instead of a driver, or null where a driver can be: the
// first megabyte as DOS leaves it to a program. Drivers sit below the
// program (DOS loads them first), in conventional memory above its block
// (resident code loaded before it, which DOS placed higher, or the free
// memory DOS loads into the first block that fits) and in upper memory.
// The paragraph right below the PSP is DOS's memory control block of the
// program's block, no driver's code.
const char* NoDriverRegion(const Pc& pc, uint32_t linear) {
  uint32_t psp = uint32_t(pc.psp_segment) * 16;
  if (linear < kBiosDataEnd) return "the interrupt vector table and the BIOS data area";
  if (linear < psp - kParagraphBytes) return nullptr;
  if (linear < psp) return "the program's memory control block, the paragraph below its PSP";
  if (linear < ProgramEnd(pc)) return kProgramMemory;
  if (linear < kConventionalEnd) return nullptr;
  if (linear < kUpperMemoryBegin) return "video memory";
  if (linear < kBiosRomBegin) return nullptr;
  if (linear < kFirstMegabyte) return "the BIOS ROM";
  return "the HMA past 1 MB, whose code would vanish as the driver switched A20 off";
}

std::string RegionText(const Pc& pc, const char* region) {
  if (region != kProgramMemory) return region;
  char program[112];
  if (pc.program_paragraphs == 0) {
    std::snprintf(program, sizeof program, "%s (its PSP at %04X:0000 up to 640 KiB)",
                  kProgramMemory, pc.psp_segment);
  } else {
    std::snprintf(program, sizeof program, "%s (its block from %04X:0000 to %04X:0000)",
                  kProgramMemory, pc.psp_segment, unsigned(ProgramEnd(pc) / 16));
  }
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
  char text[192];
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
