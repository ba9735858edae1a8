// The memory the emulated processor sees: the first megabyte, the HMA
// remapped behind the A20 gate, and what the program may run and touch
// there.
//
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
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <vector>

#include "pc.h"

namespace rig {

// Where an instruction ran, for the instruction counts.
enum class Place : uint8_t {
  Program,  // the program's own memory block
  Driver,   // the XMS driver's entry stub and other far-call targets
  Bios,     // the BIOS and DOS stand-ins behind the interrupt vectors
};

class MemoryMap {
 public:
  explicit MemoryMap(sim::Pc& pc) : pc_(pc) {}

  // What may run and what may be touched. The program's block (PSP to the
  // end of its allocation) is both, and writable.
  void SetProgramBlock(uint32_t begin, uint32_t end);
  void AddCode(uint32_t begin, uint32_t end, Place place);
  void AddData(uint32_t begin, uint32_t end, bool writable);

  // Maps pc.memory into the processor: plain memory, the stores window
  // from the page after the load module to the block's end, and the HMA
  // window.
  void Map(uc_engine* uc, uint32_t module_end, uint32_t block_end);
  bool InStores(uint32_t address) const {
    return address >= stores_.begin && address < stores_.end;
  }
  // Between two runs of the processor: a remap inside a hook would pull the
  // memory away under the instruction being fetched.
  void StoresBecomeCode(uc_engine* uc);

  // The byte of pc.memory a linear address reaches, through the A20 gate.
  uint32_t Physical(uint32_t linear) const { return sim::PhysicalAddress(pc_, linear); }
  // A word as the processor reads it at a linear address (each byte
  // through the gate), straight from pc.memory: the rig's own reads of the
  // stack need no trip through the processor's windows.
  uint16_t Word(uint32_t linear) const {
    return uint16_t(Byte(linear) | (Byte(linear + 1) << 8));
  }

  bool InProgramBlock(uint32_t begin, uint32_t end) const {
    return begin >= program_.begin && end <= program_.end;
  }
  // Where code may run, and as which place it counts.
  bool Executable(uint32_t address, Place* place) const;
  // Whether the program may touch [begin, end): read, or write too.
  bool Accessible(uint32_t begin, uint32_t end, bool write) const;

  static constexpr uint32_t kHmaBase = kFirstMegabyte;  // where the HMA begins

 private:
  struct Range {
    uint32_t begin, end;
  };
  struct CodeRange {
    uint32_t begin, end;
    Place place;
  };
  struct DataRange {
    uint32_t begin, end;
    bool writable;
  };

  uint8_t Byte(uint32_t linear) const {
    uint32_t at = Physical(linear);
    return at < pc_.memory.size() ? pc_.memory[at] : 0xFF;
  }

  static uint64_t ReadStoreWindow(uc_engine*, uint64_t offset, unsigned size, void* self);
  static void WriteStoreWindow(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                               void* self);
  static uint64_t ReadHmaWindow(uc_engine*, uint64_t offset, unsigned size, void* self);
  static void WriteHmaWindow(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                             void* self);

  sim::Pc& pc_;
  Range program_ = {0, 0};
  Range stores_ = {0, 0};  // the window over the block's data and stack
  std::vector<CodeRange> code_;
  mutable size_t last_code_range_ = 0;
  std::vector<DataRange> data_;
};

}  // namespace rig
