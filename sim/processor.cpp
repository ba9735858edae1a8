#include "processor.h"

namespace sim {

namespace {

constexpr uint16_t kFlagsHighNibble = 0xF000;  // IOPL, NT and bit 15
constexpr uint16_t kMswProtectionEnable = 0x0001;
// What a 386 at reset shows beyond PE: the extension type (ET), as SMSW
// reads it on every later processor.
constexpr uint16_t kMsw386 = 0x0010;

}  // namespace

uint16_t PushedFlags(const Processor& processor, uint16_t loaded) {
  switch (processor.cpu) {
    case Cpu::I8086: return uint16_t(loaded | kFlagsHighNibble);
    case Cpu::I80286: return uint16_t(loaded & ~kFlagsHighNibble);
    case Cpu::I80386: break;
  }
  // In virtual 8086 mode IOPL and NT are the monitor's, which POPF leaves
  // alone: a V86 task shows them clear.
  return processor.v86 ? uint16_t(loaded & ~kFlagsHighNibble) : loaded;
}

uint16_t MachineStatusWord(const Processor& processor) {
  uint16_t word = processor.cpu == Cpu::I80386 ? kMsw386 : 0x0000;
  if (processor.v86) word |= kMswProtectionEnable;
  return word;
}

}  // namespace sim
