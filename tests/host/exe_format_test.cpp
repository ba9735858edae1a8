// The built DOS programs as files: each .EXE must be an MZ executable that
// DOS loads as the tiny model the start-up code expects, and its header must
// agree with the layout that the link map records.
//
// A20_DOS_PROGRAMS (set by the build) lists the programs as paths without
// extension, separated by commas: path.EXE and path.map.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef A20_DOS_PROGRAMS
#error "A20_DOS_PROGRAMS must list the DOS programs"
#endif
#ifndef A20_DOS16_PROGRAMS
#error "A20_DOS16_PROGRAMS must list the 8086 DOS programs"
#endif

namespace {

std::vector<std::string> Programs() {
  std::vector<std::string> programs;
  std::stringstream list(A20_DOS_PROGRAMS);
  std::string item;
  while (std::getline(list, item, ',')) {
    if (!item.empty()) programs.push_back(item);
  }
  return programs;
}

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

// Symbol values of the link map: lines of an address followed by a name,
// either "0x... name" (an input symbol) or "0x... name = expression".
std::map<std::string, uint32_t> ReadMapSymbols(const std::string& path) {
  std::map<std::string, uint32_t> symbols;
  std::ifstream in(path);
  std::string line;
  static const std::regex kSymbol(
      R"(^\s+0x([0-9a-fA-F]+)\s+([A-Za-z_][A-Za-z0-9_]*)(\s*=.*)?$)");
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, kSymbol)) {
      symbols[m[2]] = uint32_t(std::stoul(m[1], nullptr, 16));
    }
  }
  return symbols;
}

class ExeFormat : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    file_ = ReadFile(GetParam() + ".EXE");
    ASSERT_GE(file_.size(), 32u) << GetParam() << ".EXE missing or truncated";
    header_ = ParseHeader(file_);
    symbols_ = ReadMapSymbols(GetParam() + ".map");
    for (const char* name :
         {"_start", "__dos_image_end", "__dos_bss_start", "__dos_bss_end",
          "__dos_stack_bottom", "__dos_stack_top", "__dos_init_start",
          "__dos_init_end", "DosProgramEntry"}) {
      ASSERT_TRUE(symbols_.count(name)) << name << " not in the link map";
    }
  }

  uint32_t Symbol(const char* name) { return symbols_.at(name); }
  uint32_t HeaderBytes() const { return header_.header_paragraphs * 16u; }
  uint32_t ImageBytes() const { return uint32_t(file_.size()) - HeaderBytes(); }

  std::vector<uint8_t> file_;
  MzHeader header_{};
  std::map<std::string, uint32_t> symbols_;
};

TEST_P(ExeFormat, HeaderDescribesTheFile) {
  EXPECT_EQ(header_.signature, 0x5A4D);  // "MZ"
  EXPECT_EQ(header_.header_paragraphs, 2);
  EXPECT_GE(header_.relocation_offset, 0x1C);
  EXPECT_EQ(header_.overlay, 0);
  // The page count and the bytes in the last page give the file size; DOS
  // loads that many bytes less the header.
  ASSERT_GE(header_.pages, 1);
  uint32_t described = (header_.pages - 1) * 512u +
                       (header_.last_page_bytes == 0 ? 512u : header_.last_page_bytes);
  EXPECT_LT(header_.last_page_bytes, 512);
  EXPECT_EQ(described, file_.size());
  // The image is whole paragraphs and exactly what the linker laid out.
  EXPECT_EQ(ImageBytes() % 16, 0u);
  EXPECT_EQ(ImageBytes(), Symbol("__dos_image_end"));
}

TEST_P(ExeFormat, TinyModelWithoutRelocations) {
  EXPECT_EQ(header_.relocations, 0);
  EXPECT_EQ(header_.cs, 0);
  EXPECT_EQ(header_.ss, 0);
  EXPECT_EQ(header_.ip, Symbol("_start"));
  EXPECT_LT(header_.ip, ImageBytes());
  EXPECT_EQ(header_.sp, Symbol("__dos_stack_top"));
  EXPECT_EQ(header_.sp % 2, 0);
  EXPECT_LE(uint32_t(header_.sp), 0xFFFEu);
  // The entry function the start-up code calls lies in the image.
  EXPECT_LT(Symbol("DosProgramEntry"), ImageBytes());
}

TEST_P(ExeFormat, AllocationIsExactlyBssAndStack) {
  // Minimum = maximum: DOS grants this and no more (not the usual 64 KiB).
  EXPECT_EQ(header_.min_alloc, header_.max_alloc);
  uint32_t memory_end = ImageBytes() + header_.min_alloc * 16u;
  // Covers BSS and the stack, with less than a paragraph to spare.
  EXPECT_GE(memory_end, Symbol("__dos_stack_top"));
  EXPECT_LT(memory_end, Symbol("__dos_stack_top") + 16);
  // Layout: image, BSS, stack, all inside one 64 KiB segment.
  EXPECT_GE(Symbol("__dos_bss_start"), ImageBytes());
  EXPECT_LE(Symbol("__dos_bss_start"), Symbol("__dos_bss_end"));
  EXPECT_GE(Symbol("__dos_stack_bottom"), Symbol("__dos_bss_end"));
  EXPECT_LE(memory_end, 0x10000u);
}

TEST_P(ExeFormat, StackSizedToNeed) {
  uint32_t stack = Symbol("__dos_stack_top") - Symbol("__dos_stack_bottom");
  EXPECT_GE(stack, 1024u);
  EXPECT_LE(stack, 8192u);
}

// Nothing from a host library may end up in a DOS program: no C or C++
// runtime entry points, no unwinding, no static constructors.
TEST_P(ExeFormat, LinkMapHasNoHostRuntime) {
  std::ifstream in(GetParam() + ".map");
  std::string map((std::istreambuf_iterator<char>(in)), {});
  for (const char* unexpected :
       {"libc.", "libstdc++", "libgcc", "crt1.o", "crti.o", "__cxa_",
        "__gxx_personality", "_Unwind_", "__stack_chk"}) {
    EXPECT_EQ(map.find(unexpected), std::string::npos) << unexpected;
  }
  EXPECT_EQ(Symbol("__dos_init_start"), Symbol("__dos_init_end"))
      << "static constructors present";
}

INSTANTIATE_TEST_SUITE_P(DosPrograms, ExeFormat, testing::ValuesIn(Programs()),
                         ProgramName);

// The 8086 programs that Open Watcom links (small model: code, then DGROUP
// with data, BSS and stack; a relocation for each load of DGROUP). Their
// header alone must describe what DOS is to load and give.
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
