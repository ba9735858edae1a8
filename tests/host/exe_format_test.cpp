// The built DOS programs as files: each .EXE must be an MZ executable whose
// header alone describes what DOS is to load and give.
//
// A20_DOS16_PROGRAMS (set by the build) lists the programs as paths without
// extension, separated by commas: path.EXE and path.map.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#ifndef A20_DOS16_PROGRAMS
#error "A20_DOS16_PROGRAMS must list the DOS programs"
#endif

namespace {

std::string ProgramName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(info.param.find_last_of('/') + 1);
  for (char& c : name) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The fields of the 28-byte MZ header, in file order.
struct MzHeader {
  uint16_t signature, last_page_bytes, pages, relocations, header_paragraphs,
      min_alloc, max_alloc, ss, sp, checksum, ip, cs, relocation_offset,
      overlay;
};

MzHeader ParseHeader(const std::vector<uint8_t>& file) {
  uint16_t words[14];
  for (size_t i = 0; i < 14; ++i) words[i] = uint16_t(file[2 * i] | file[2 * i + 1] << 8);
  return MzHeader{words[0], words[1], words[2],  words[3],  words[4],
                  words[5], words[6], words[7],  words[8],  words[9],
                  words[10], words[11], words[12], words[13]};
}

// The programs that Open Watcom links (small model: code, then DGROUP with
// data, BSS and stack; a relocation for each load of DGROUP). Their header
// alone must describe what DOS is to load and give.
std::vector<std::string> Dos16Programs() {
  std::vector<std::string> programs;
  std::stringstream list(A20_DOS16_PROGRAMS);
  std::string item;
  while (std::getline(list, item, ',')) {
    if (!item.empty()) programs.push_back(item);
  }
  return programs;
}

class Dos16ExeFormat : public testing::TestWithParam<std::string> {};

TEST_P(Dos16ExeFormat, HeaderDescribesTheFileAndAsksForWhatItUses) {
  std::vector<uint8_t> file = ReadFile(GetParam() + ".EXE");
  ASSERT_GE(file.size(), 64u) << GetParam() << ".EXE missing or truncated";
  MzHeader h = ParseHeader(file);
  EXPECT_EQ(h.signature, 0x5A4D);
  uint32_t described =
      (h.pages - 1) * 512u + (h.last_page_bytes == 0 ? 512u : h.last_page_bytes);
  EXPECT_EQ(described, file.size());
  uint32_t header = h.header_paragraphs * 16u;
  ASSERT_LT(header, file.size());
  uint32_t image = uint32_t(file.size()) - header;
  // Minimum = maximum: DOS grants this and no more (the linker asks for
  // everything; the build sets the maximum to the minimum).
  EXPECT_EQ(h.min_alloc, h.max_alloc);
  uint32_t memory_end = ((image + 15) / 16 + h.min_alloc) * 16u;
  EXPECT_LE(memory_end, 0x10000u) << "one 64 KiB block";
  // Entry in the image; the stack inside the memory asked for, and at
  // least 1 KiB of it.
  EXPECT_LT(h.cs * 16u + h.ip, image);
  EXPECT_EQ(h.sp % 2, 0);
  EXPECT_LE(h.ss * 16u + h.sp, memory_end);
  EXPECT_GE(h.ss * 16u + h.sp, image + 1024u);
  // Each relocation patches a word inside the image.
  ASSERT_GE(h.relocations, 1) << "the start-up loads DGROUP";
  ASSERT_LE(h.relocation_offset + h.relocations * 4u, header);
  for (uint16_t i = 0; i < h.relocations; ++i) {
    size_t at = h.relocation_offset + i * 4u;
    uint32_t offset = uint32_t(file[at] | file[at + 1] << 8);
    uint32_t segment = uint32_t(file[at + 2] | file[at + 3] << 8);
    EXPECT_LE(segment * 16 + offset + 2, image) << "relocation " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Dos16Programs, Dos16ExeFormat, testing::ValuesIn(Dos16Programs()),
                         ProgramName);

}  // namespace
