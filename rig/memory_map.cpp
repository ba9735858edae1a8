#include "memory_map.h"

#include "internal.h"

namespace rig {

void MemoryMap::SetProgramBlock(uint32_t begin, uint32_t end) {
  program_ = {begin, end};
  data_.push_back({begin, end, true});
}

void MemoryMap::AddCode(uint32_t begin, uint32_t end, Place place) {
  code_.push_back({begin, end, place});
}

void MemoryMap::AddData(uint32_t begin, uint32_t end, bool writable) {
  data_.push_back({begin, end, writable});
}

void MemoryMap::Map(uc_engine* uc, uint32_t module_end, uint32_t block_end) {
  uint32_t stores_begin = PageUp(module_end);
  uint32_t stores_end = PageUp(block_end);
  if (stores_begin >= stores_end || stores_end > kHmaBase) {
    stores_begin = stores_end = kHmaBase;
  }
  uc_mem_map_ptr(uc, 0, stores_begin, UC_PROT_ALL, pc_.memory.data());
  if (stores_end > stores_begin) {
    uc_mmio_map(uc, stores_begin, stores_end - stores_begin, ReadStoreWindow, this,
                WriteStoreWindow, this);
  }
  if (stores_end < kHmaBase) {
    uc_mem_map_ptr(uc, stores_end, kHmaBase - stores_end, UC_PROT_ALL,
                   pc_.memory.data() + stores_end);
  }
  stores_ = {stores_begin, stores_end};
  uc_mmio_map(uc, kHmaBase, kHmaMapped, ReadHmaWindow, this, WriteHmaWindow, this);
}

void MemoryMap::StoresBecomeCode(uc_engine* uc) {
  uint32_t bytes = stores_.end - stores_.begin;
  uc_mem_unmap(uc, stores_.begin, bytes);
  uc_mem_map_ptr(uc, stores_.begin, bytes, UC_PROT_ALL, pc_.memory.data() + stores_.begin);
  stores_ = {0, 0};
}

uint64_t MemoryMap::ReadStoreWindow(uc_engine*, uint64_t offset, unsigned size, void* self) {
  MemoryMap& map = *static_cast<MemoryMap*>(self);
  const uint8_t* at = map.pc_.memory.data() + map.stores_.begin + offset;
  uint64_t value = 0;
  for (unsigned i = 0; i < size && i < 8; ++i) value |= uint64_t(at[i]) << (8 * i);
  return value;
}

void MemoryMap::WriteStoreWindow(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                                 void* self) {
  MemoryMap& map = *static_cast<MemoryMap*>(self);
  uint8_t* at = map.pc_.memory.data() + map.stores_.begin + offset;
  for (unsigned i = 0; i < size && i < 8; ++i) at[i] = uint8_t(value >> (8 * i));
}

uint64_t MemoryMap::ReadHmaWindow(uc_engine*, uint64_t offset, unsigned size, void* self) {
  MemoryMap& map = *static_cast<MemoryMap*>(self);
  uint64_t value = 0;
  for (unsigned i = 0; i < size && i < 8; ++i) {
    uint32_t at = map.Physical(kHmaBase + uint32_t(offset) + i);
    if (at < map.pc_.memory.size()) value |= uint64_t(map.pc_.memory[at]) << (8 * i);
  }
  return value;
}

void MemoryMap::WriteHmaWindow(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                               void* self) {
  MemoryMap& map = *static_cast<MemoryMap*>(self);
  for (unsigned i = 0; i < size && i < 8; ++i) {
    uint32_t at = map.Physical(kHmaBase + uint32_t(offset) + i);
    if (at < map.pc_.memory.size()) map.pc_.memory[at] = uint8_t(value >> (8 * i));
  }
}

bool MemoryMap::Executable(uint32_t address, Place* place) const {
  if (address >= program_.begin && address < program_.end) {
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

bool MemoryMap::Accessible(uint32_t begin, uint32_t end, bool write) const {
  for (const DataRange& range : data_) {
    if (begin >= range.begin && end <= range.end && (range.writable || !write)) return true;
  }
  return false;
}

}  // namespace rig
