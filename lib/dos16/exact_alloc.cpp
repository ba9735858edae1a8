// Build tool: sets the maximum allocation of an MZ header to its minimum.
// Open Watcom's linker asks DOS for all free memory (maximum FFFFh
// paragraphs); the toolkit's programs hold no more than image, BSS and
// stack, as the 386 programs' own header does.
//
//   a20-dos16-exact-alloc FILE.EXE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: a20-dos16-exact-alloc FILE.EXE\n");
    return 2;
  }
  std::vector<unsigned char> file;
  {
    std::ifstream in(argv[1], std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (file.size() < 28 || file[0] != 'M' || file[1] != 'Z') {
    std::fprintf(stderr, "a20-dos16-exact-alloc: %s is no MZ executable\n", argv[1]);
    return 1;
  }
  // Words at 0Ah and 0Ch: minimum and maximum paragraphs beyond the image.
  file[0x0C] = file[0x0A];
  file[0x0D] = file[0x0B];
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  if (!out) {
    std::fprintf(stderr, "a20-dos16-exact-alloc: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
