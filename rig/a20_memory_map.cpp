// The memory the emulated processor sees: the first megabyte, the HMA
// remapped behind the A20 gate, and what the program may touch there.
#include "rig.h"

#include "internal.h"

namespace rig {

// The emulated processor addresses pc.memory itself: the first megabyte
// as plain memory. The 64 KiB above it are an I/O window whose every access
// the rig carries out on pc.memory, at the HMA bytes while the A20 line is
// on and at the first 64 KiB while it is off, which is what the missing 21st
// address line does on a PC. The line is the one the board's memory
// follows (sim::MemoryA20: the gate's output, late on a gate that settles
// slowly), looked at on each access, so the rig needs no remapping when the
// gate switches: a remap of the window would empty the processor's
// translation caches, and VARNOSK switches the gate in a loop.
//
// The program's block above its load module (data, stack) is an I/O window
// too, onto the same bytes of pc.memory: unicorn 2.0 allocates on every
// store into memory mapped as plain memory (four times a store, the
// stack's pushes included), and a window's store is one callback. The load
// module's own pages, code and data, stay plain memory. A program may still
// run code it has put into its data: the first fetch from the window stops
// the processor, the window becomes plain memory, and the fetch is made
// again (StoresBecomeCode).
void Rig::MapMemory() {
  uint32_t stores_begin = PageUp(Linear(load_.load_segment, 0) + load_.module_bytes);
  uint32_t stores_end = PageUp(Linear(load_.psp_segment, 0) + load_.block_paragraphs * 16);
  if (!loaded_ || stores_begin >= stores_end || stores_end > kHmaBase) {
    stores_begin = stores_end = kHmaBase;
  }
  uc_mem_map_ptr(uc_, 0, stores_begin, UC_PROT_ALL, pc_.memory.data());
  if (stores_end > stores_begin) {
    uc_mmio_map(uc_, stores_begin, stores_end - stores_begin, ReadStoreWindow, this,
                WriteStoreWindow, this);
  }
  if (stores_end < kHmaBase) {
    uc_mem_map_ptr(uc_, stores_end, kHmaBase - stores_end, UC_PROT_ALL,
                   pc_.memory.data() + stores_end);
  }
  stores_ = {stores_begin, stores_end};
  uc_mmio_map(uc_, kHmaBase, kHmaMapped, ReadHmaWindow, this, WriteHmaWindow, this);
}

bool Rig::InStores(uint32_t address) const {
  return address >= stores_.begin && address < stores_.end;
}

// Between two runs of the processor: a remap inside a hook would pull the
// memory away under the instruction being fetched.
void Rig::StoresBecomeCode() {
  uint32_t bytes = stores_.end - stores_.begin;
  uc_mem_unmap(uc_, stores_.begin, bytes);
  uc_mem_map_ptr(uc_, stores_.begin, bytes, UC_PROT_ALL, pc_.memory.data() + stores_.begin);
  stores_ = {0, 0};
}

uint64_t Rig::ReadStoreWindow(uc_engine*, uint64_t offset, unsigned size, void* self) {
  Rig& rig = *static_cast<Rig*>(self);
  const uint8_t* at = rig.pc_.memory.data() + rig.stores_.begin + offset;
  uint64_t value = 0;
  for (unsigned i = 0; i < size && i < 8; ++i) value |= uint64_t(at[i]) << (8 * i);
  return value;
}

void Rig::WriteStoreWindow(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                           void* self) {
  Rig& rig = *static_cast<Rig*>(self);
  uint8_t* at = rig.pc_.memory.data() + rig.stores_.begin + offset;
  for (unsigned i = 0; i < size && i < 8; ++i) at[i] = uint8_t(value >> (8 * i));
}

uint32_t Rig::Physical(uint32_t linear) const { return sim::PhysicalAddress(pc_, linear); }

uint64_t Rig::ReadHmaWindow(uc_engine*, uint64_t offset, unsigned size, void* self) {
  Rig& rig = *static_cast<Rig*>(self);
  uint64_t value = 0;
  for (unsigned i = 0; i < size && i < 8; ++i) {
    uint32_t at = rig.Physical(kHmaBase + uint32_t(offset) + i);
    if (at < rig.pc_.memory.size()) value |= uint64_t(rig.pc_.memory[at]) << (8 * i);
  }
  return value;
}

void Rig::WriteHmaWindow(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                         void* self) {
  Rig& rig = *static_cast<Rig*>(self);
  for (unsigned i = 0; i < size && i < 8; ++i) {
    uint32_t at = rig.Physical(kHmaBase + uint32_t(offset) + i);
    if (at < rig.pc_.memory.size()) rig.pc_.memory[at] = uint8_t(value >> (8 * i));
  }
}

bool Rig::Executable(uint32_t address, Place* place) const {
  if (address >= program_code_.begin && address < program_code_.end) {
    *place = Place::Program;
    return true;
  }
  // The driver's stub runs on every call: look at the range of the last
  // hit first.
  if (last_code_range_ < code_.size()) {
    const CodeRange& last = code_[last_code_range_];
    if (address >= last.begin && address < last.end) {
      *place = last.place;
      return true;
    }
  }
  for (size_t i = 0; i < code_.size(); ++i) {
    if (address >= code_[i].begin && address < code_[i].end) {
      last_code_range_ = i;
      *place = code_[i].place;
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
    // Outside its block the program may only read (the wrap test, the
    // tick count): the rules of such a load are the simulated PC's, as in
    // the host build. The hook comes before the load, so a slow gate has
    // followed before the test's high copy is read.
    if (!write) sim::ProgramMemoryRead(pc_, address, uint32_t(size));
    return;
  }
  Fail(Format("%s %d bytes at linear %06Xh, outside the memory the program may touch, at %s",
              write ? "write of" : "read of", size, address, Where().c_str()));
}

}  // namespace rig
