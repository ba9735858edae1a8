#include "exe.h"

#include <fstream>
#include <iterator>

namespace rig {

namespace {

uint16_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  return uint16_t(bytes[at] | (bytes[at + 1] << 8));
}

// Conventional memory is 640 KiB; no load module can be larger.
constexpr uint32_t kLargestModule = 0xA0000;

}  // namespace

bool ParseMz(const std::vector<uint8_t>& file, MzImage* image, std::string* error) {
  if (file.size() < kMzHeaderSize || Word(file, 0) != kMzSignature) {
    *error = "not an MZ executable";
    return false;
  }
  MzImage mz;
  mz.last_page_bytes = Word(file, 0x02);
  mz.pages = Word(file, 0x04);
  uint16_t relocation_count = Word(file, 0x06);
  mz.header_paragraphs = Word(file, 0x08);
  mz.min_alloc = Word(file, 0x0A);
  mz.max_alloc = Word(file, 0x0C);
  mz.ss = Word(file, 0x0E);
  mz.sp = Word(file, 0x10);
  mz.ip = Word(file, 0x14);
  mz.cs = Word(file, 0x16);
  uint16_t relocation_table = Word(file, 0x18);

  // The file length the header claims: whole 512-byte pages, the last one
  // holding last_page_bytes (0 means a full page).
  if (mz.pages == 0 || mz.last_page_bytes >= 512) {
    *error = "MZ header: bad page count";
    return false;
  }
  uint32_t image_end = uint32_t(mz.pages) * 512;
  if (mz.last_page_bytes != 0) image_end -= 512 - mz.last_page_bytes;
  uint32_t header_size = uint32_t(mz.header_paragraphs) * 16;
  if (header_size < kMzHeaderSize || header_size > image_end) {
    *error = "MZ header: bad header size";
    return false;
  }
  if (image_end > file.size()) {
    *error = "MZ header: load module runs past the end of the file";
    return false;
  }
  if (image_end - header_size > kLargestModule) {
    *error = "MZ header: load module larger than conventional memory";
    return false;
  }
  if (uint32_t(relocation_table) + 4u * relocation_count > header_size) {
    *error = "MZ header: relocation table outside the header";
    return false;
  }
  for (uint16_t i = 0; i < relocation_count; ++i) {
    size_t at = relocation_table + 4u * i;
    mz.relocations.push_back({Word(file, at), Word(file, at + 2)});
  }
  mz.module.assign(file.begin() + header_size, file.begin() + image_end);
  *image = std::move(mz);
  return true;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace rig
