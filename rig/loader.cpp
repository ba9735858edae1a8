// Loading an .EXE as DOS does: the load module and its relocations, the
// memory block the header asks for, the PSP, the entry registers' values.
#include <cstring>

#include "internal.h"
#include "rig.h"

namespace rig {

bool Rig::LoadExe(const std::string& path, std::string* error) {
  std::vector<uint8_t> file;
  MzImage image;
  if (!ReadFile(path, &file, error)) return false;
  if (!ParseMz(file, &image, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return LoadImage(image, error);
}

bool Rig::LoadImage(const MzImage& mz, std::string* error) {
  if (cpu_.uc() == nullptr) {
    *error = cpu_.error();
    return false;
  }
  if (pc_.memory.size() != sim::kMemorySize) {
    *error = "the simulated PC has no memory";
    return false;
  }
  LoadInfo info;
  info.psp_segment = pc_.psp_segment;
  info.load_segment = uint16_t(pc_.psp_segment + kPspParagraphs);
  info.module_bytes = uint32_t(mz.module.size());

  // DOS gives the program the whole block the header's maximum asks for if
  // it can, and at least the minimum, or refuses to load it; the simulated
  // PC knows the block from now on (where a driver cannot be).
  if (!ProgramBlock(mz, kConventionalTop - pc_.psp_segment, &info.block_paragraphs, error)) {
    return false;
  }
  pc_.program_paragraphs = info.block_paragraphs;

  uint32_t psp = Linear(pc_.psp_segment, 0);
  uint32_t module = Linear(info.load_segment, 0);
  uint32_t block_end = psp + info.block_paragraphs * 16;
  std::memcpy(&pc_.memory[module], mz.module.data(), mz.module.size());
  for (const MzRelocation& relocation : mz.relocations) {
    uint32_t at = module + Linear(relocation.segment, relocation.offset);
    if (at + 2 > module + mz.module.size()) {
      *error = Format("MZ relocation %04X:%04X outside the load module", relocation.segment,
                      relocation.offset);
      return false;
    }
    uint16_t word = uint16_t(pc_.memory[at] | (pc_.memory[at + 1] << 8));
    word = uint16_t(word + info.load_segment);
    pc_.memory[at] = uint8_t(word);
    pc_.memory[at + 1] = uint8_t(word >> 8);
  }

  // The PSP below the command tail (which the machine set up already): INT
  // 20h at 0, the segment after the block at 2, no environment, and the
  // CP/M-style DOS call at 50h.
  std::memset(&pc_.memory[psp], 0, 0x80);
  uint16_t next_segment = uint16_t(pc_.psp_segment + info.block_paragraphs);
  pc_.memory[psp + 0x00] = 0xCD;
  pc_.memory[psp + 0x01] = 0x20;
  pc_.memory[psp + 0x02] = uint8_t(next_segment);
  pc_.memory[psp + 0x03] = uint8_t(next_segment >> 8);
  pc_.memory[psp + 0x50] = 0xCD;
  pc_.memory[psp + 0x51] = 0x21;
  pc_.memory[psp + 0x52] = kOpRetf;

  info.entry_cs = uint16_t(info.load_segment + mz.cs);
  info.entry_ip = mz.ip;
  info.entry_ss = uint16_t(info.load_segment + mz.ss);
  info.entry_sp = mz.sp;
  uint32_t entry = Linear(info.entry_cs, info.entry_ip);
  if (entry < module || entry >= module + mz.module.size()) {
    *error = Format("MZ entry %04X:%04X outside the load module", info.entry_cs, info.entry_ip);
    return false;
  }
  uint32_t stack_top = Linear(info.entry_ss, 0) + (mz.sp == 0 ? 0x10000 : mz.sp);
  if (stack_top > block_end || Linear(info.entry_ss, 0) < psp) {
    *error = Format("MZ stack %04X:%04X outside the memory block", info.entry_ss, mz.sp);
    return false;
  }

  map_.SetProgramBlock(psp, block_end);
  map_.AddData(0, kWrapTestBytes, false);
  map_.AddData(sim::kTickCountAddress, sim::kTickCountAddress + sim::kTickCountBytes, false);
  // The keyboard buffer's head and tail: a program may take keys out.
  map_.AddData(sim::kKeyboardHeadAddress, sim::kKeyboardTailAddress + 2, false);
  map_.AddData(sim::kKeyboardTailAddress, sim::kKeyboardTailAddress + 2, true);
  map_.AddData(MemoryMap::kHmaBase, MemoryMap::kHmaBase + kWrapTestBytes, false);
  load_ = info;
  loaded_ = true;
  return true;
}

}  // namespace rig
