// The stand-ins: the stubs behind the BIOS vectors and at the XMS driver's
// entry, and the test hooks that place host handlers, code and vectors.
#include <cstring>

#include "internal.h"
#include "rig.h"
#include "xms_host.h"

namespace rig {

namespace {

// The BIOS vectors lead here: one stand-in stub per vector, 16 bytes apart,
// where the simulated PC's vector table points them.
constexpr uint16_t kStandInSegment = 0xF000;
constexpr uint16_t kStandInOffset = 0xE000;
constexpr uint16_t kStandInStride = 0x10;

}  // namespace

void Traps::PlaceStub(sim::Pc& pc, MemoryMap& map, uint32_t linear, uint8_t last_instruction,
                      Trap trap) {
  pc.memory[linear + 0] = kTrap[0];
  pc.memory[linear + 1] = kTrap[1];
  pc.memory[linear + 2] = last_instruction;
  map.AddCode(linear, linear + kStubBytes, trap.place);
  traps_[linear] = std::move(trap);
}

void Rig::OnInterrupt(uint8_t number, HostHandler handler) {
  traps_.SetInterruptHandler(number, std::move(handler));
}

void Rig::OnFarCall(FarAddress target, HostHandler handler) {
  traps_.PlaceStub(pc_, map_, Linear(target.segment, target.offset), kOpRetf,
                   Trap{TrapKind::FarCall, 0, std::move(handler), Place::Driver});
}

void Rig::PlaceCode(FarAddress at, const std::vector<uint8_t>& bytes, Place place) {
  uint32_t begin = Linear(at.segment, at.offset);
  std::memcpy(&pc_.memory[begin], bytes.data(), bytes.size());
  map_.AddCode(begin, uint32_t(begin + bytes.size()), place);
}

void Rig::SetVector(uint8_t number, FarAddress handler) {
  uint32_t at = uint32_t(number) * 4;
  pc_.memory[at + 0] = uint8_t(handler.offset);
  pc_.memory[at + 1] = uint8_t(handler.offset >> 8);
  pc_.memory[at + 2] = uint8_t(handler.segment);
  pc_.memory[at + 3] = uint8_t(handler.segment >> 8);
}

// Each vector's stand-in, and the XMS driver's entry where the machine
// description puts it (unless a test has its own code there).
void Rig::PlaceStandIns() {
  for (uint32_t vector = 0; vector < 256; ++vector) {
    uint32_t at = Linear(kStandInSegment, uint16_t(kStandInOffset + vector * kStandInStride));
    traps_.PlaceStub(pc_, map_, at, kOpIret,
                     Trap{TrapKind::Interrupt, uint8_t(vector), nullptr, Place::Bios});
  }
  if (!pc_.xms.present) return;
  // Where no driver can be (the host build's rule, xms_host.h), the stub
  // is not placed, and a far call there ends the run as it does there.
  uint32_t entry = Linear(pc_.xms.entry.segment, pc_.xms.entry.offset);
  std::string fault = sim::XmsEntryFault(pc_, pc_.xms.entry);
  if (!fault.empty()) {
    misplaced_entry_ = entry;
    misplaced_entry_fault_ = fault;
    return;
  }
  if (traps_.At(entry) != nullptr) return;
  traps_.PlaceStub(pc_, map_, entry, kOpRetf,
                   Trap{TrapKind::FarCall, 0, nullptr, Place::Driver});
}

}  // namespace rig
