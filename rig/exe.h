// The MZ executable format as DOS's loader reads it: the header, the load
// module behind it, the relocations, and the memory the program asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rig {

constexpr uint16_t kMzSignature = 0x5A4D;  // "MZ"
constexpr uint32_t kMzHeaderSize = 0x1C;   // the fixed part

struct MzRelocation {
  uint16_t offset;
  uint16_t segment;  // relative to the load segment
};

struct MzImage {
  // The header words, named as DOS's loader uses them.
  uint16_t last_page_bytes = 0;
  uint16_t pages = 0;
  uint16_t header_paragraphs = 0;
  uint16_t min_alloc = 0;  // paragraphs beyond the load module
  uint16_t max_alloc = 0;
  uint16_t ss = 0;         // relative to the load segment
  uint16_t sp = 0;
  uint16_t ip = 0;
  uint16_t cs = 0;         // relative to the load segment
  std::vector<MzRelocation> relocations;
  // The bytes DOS copies to the load segment.
  std::vector<uint8_t> module;

  uint32_t ModuleParagraphs() const { return uint32_t((module.size() + 15) / 16); }
};

// Checks and splits an .EXE file. False, with a message, for anything DOS
// would refuse or misload: no MZ signature, a header or load module beyond
// the end of the file, a module larger than real mode can address.
bool ParseMz(const std::vector<uint8_t>& file, MzImage* image, std::string* error);

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// The .EXE of a program of the build (<build>/dos/NAME.EXE), or a path.
std::string ExePath(const std::string& dos_dir, const std::string& program);

constexpr uint16_t kPspParagraphs = 0x10;
constexpr uint32_t kConventionalTop = 0xA000;  // segment: 640 KiB

// The memory block DOS gives the program, in paragraphs from its PSP, with
// available paragraphs free there: the PSP, the load module and the whole
// allocation the header's maximum asks for if it can, at least the
// minimum. False, with a message, where DOS refuses to load it.
bool ProgramBlock(const MzImage& image, uint32_t available, uint32_t* paragraphs,
                  std::string* error);

// The block of the program in the .EXE at path, loaded at psp_segment
// below 640 KiB.
bool ProgramBlockOf(const std::string& path, uint16_t psp_segment, uint32_t* paragraphs,
                    std::string* error);

}  // namespace rig
