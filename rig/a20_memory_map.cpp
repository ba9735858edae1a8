// The memory the emulated processor sees: the first megabyte, the HMA
// remapped behind the A20 gate, and what the program may touch there.
#include "rig.h"

#include "internal.h"

namespace rig {

// The emulated processor addresses pc.memory itself. The first megabyte is
// mapped once; the 64 KiB above it are mapped to the HMA bytes while the
// A20 line is on, and to the first 64 KiB while it is off, which is what
// the missing 21st address line does on a PC. The board tells the rig when
// the line changes (a port write, a slow 8042 taking its byte at a status
// read, the XMS driver's own switching, a slow gate settling at a read of
// 0000:0000), and the rig remaps right then.
void Rig::MapMemory() {
  uc_mem_map_ptr(uc_, 0, kHmaBase, UC_PROT_ALL, pc_.memory.data());
  a20_mapped_ = sim::MemoryA20(pc_);
  uc_mem_map_ptr(uc_, kHmaBase, kHmaMapped, UC_PROT_ALL,
                 pc_.memory.data() + (a20_mapped_ ? kHmaBase : 0));
  pc_.board.a20_changed = [this](bool line) { RemapHighArea(line); };
}

void Rig::RemapHighArea(bool line) {
  if (line == a20_mapped_) return;
  uc_mem_unmap(uc_, kHmaBase, kHmaMapped);
  uc_mem_map_ptr(uc_, kHmaBase, kHmaMapped, UC_PROT_ALL,
                 pc_.memory.data() + (line ? kHmaBase : 0));
  a20_mapped_ = line;
}

bool Rig::Executable(uint32_t address, Place* place) const {
  if (address >= program_code_.begin && address < program_code_.end) {
    *place = Place::Program;
    return true;
  }
  for (const CodeRange& range : code_) {
    if (address >= range.begin && address < range.end) {
      *place = range.place;
      return true;
    }
  }
  return false;
}

bool Rig::Accessible(uint32_t begin, uint32_t end, bool write) const {
  for (const DataRange& range : data_) {
    if (begin >= range.begin && end <= range.end && (range.writable || !write)) return true;
  }
  return false;
}

void Rig::OnMemoryAccess(bool write, uint32_t address, int size) {
  if (stop_) return;
  uint32_t end = address + uint32_t(size);
  if (address >= program_code_.begin && end <= program_code_.end) return;
  if (Accessible(address, end, write)) {
    // The wrap test begins at 0000:0000: a slow gate settles by such reads,
    // and the rig remaps before the test's high copy, as in the host build.
    if (!write && address == 0) sim::NoteWrapTestRead(pc_);
    // What the simulated PC charges for these reads in the host build: the
    // tick count once per load, the wrap test's bytes one by one. Time
    // passes before the load, so a tick that falls due is what it reads.
    bool tick = address < sim::kTickCountAddress + kTickCountBytes &&
                end > sim::kTickCountAddress;
    sim::AdvanceTime(pc_, tick ? pc_.costs.tick_read_ns
                               : pc_.costs.memory_byte_ns * uint64_t(size));
    return;
  }
  Fail(Format("%s %d bytes at linear %06Xh, outside the memory the program may touch, at %s",
              write ? "write of" : "read of", size, address, Where().c_str()));
}

}  // namespace rig
