#include "exe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rig {

namespace {

uint16_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  return uint16_t(bytes[at] | (bytes[at + 1] << 8));
}

// Conventional memory is 640 KiB; no load module can be larger.
constexpr uint32_t kLargestModule = 0xA0000;

// The header counts the file's image in 512-byte pages, in one word: a
// longer file holds nothing DOS would load.
constexpr uint32_t kLargestMzFile = 0xFFFFu * 512;

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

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
  // Only a regular file can be an .EXE. The path is looked at before it is
  // opened, so that a FIFO is refused without waiting for a writer, and
  // opened without blocking in case it changed in between; the open file
  // itself is then what is checked and read.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = path + ": " + KindOf(info.st_mode) + ", not an .EXE file";
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = fstat(fd, &info) == 0;
  if (!ok || !S_ISREG(info.st_mode)) {
    *error = ok ? path + ": " + KindOf(info.st_mode) + ", not an .EXE file"
                : "cannot read " + path + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  if (uint64_t(info.st_size) > kLargestMzFile) {
    *error = path + ": " + std::to_string(info.st_size) +
             " bytes, larger than an MZ header can describe (" +
             std::to_string(kLargestMzFile) + ")";
    close(fd);
    return false;
  }
  // Read to the end, but never beyond what an .EXE can hold, even if the
  // file grows while it is read.
  bytes->assign(size_t(info.st_size) + 1, 0);
  size_t got = 0;
  while (got <= kLargestMzFile) {
    if (got == bytes->size()) bytes->resize(std::min<size_t>(2 * got, kLargestMzFile + 1));
    ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read " + path + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  close(fd);
  if (got > kLargestMzFile) {
    *error = path + ": larger than an MZ header can describe (" +
             std::to_string(kLargestMzFile) + " bytes)";
    return false;
  }
  bytes->resize(got);
  return true;
}

std::string ExePath(const std::string& dos_dir, const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  std::string name;
  for (char c : program) name += char(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".EXE") != 0) name += ".EXE";
  return dos_dir + "/" + name;
}

bool ProgramBlock(const MzImage& mz, uint32_t available, uint32_t* paragraphs,
                  std::string* error) {
  // A header with both at zero asks to be loaded high, which these programs
  // never do.
  if (mz.min_alloc == 0 && mz.max_alloc == 0) {
    *error = "MZ header asks to be loaded high (minimum and maximum allocation 0)";
    return false;
  }
  uint32_t needed = kPspParagraphs + mz.ModuleParagraphs() + mz.min_alloc;
  uint32_t wanted = kPspParagraphs + mz.ModuleParagraphs() + mz.max_alloc;
  if (mz.max_alloc < mz.min_alloc) wanted = needed;
  if (needed > available) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "not enough memory: the program needs %u paragraphs, DOS has %u", needed,
                  available);
    *error = text;
    return false;
  }
  *paragraphs = wanted < available ? wanted : available;
  return true;
}

bool ProgramBlockOf(const std::string& path, uint16_t psp_segment, uint32_t* paragraphs,
                    std::string* error) {
  std::vector<uint8_t> file;
  MzImage image;
  if (!ReadFile(path, &file, error) || !ParseMz(file, &image, error)) return false;
  return ProgramBlock(image, kConventionalTop - psp_segment, paragraphs, error);
}

}  // namespace rig
