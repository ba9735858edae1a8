// TALMORE, KESTRIN and A20SCAN are 8086 code. The rig counts the
// instructions an 8086 lacks as they run (every differential row asserts 0
// for the three); here the counter's own table, and a static check of the
// three .EXE files:
// their code, disassembled by objdump as 8086 code, holds no such
// instruction either, on paths no row takes included.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "rig.h"

namespace {

// An instruction and whether an 8086, and a 286 in real mode, lack it.
struct Bytes {
  const char* what;
  std::vector<uint8_t> code;
  bool beyond;      // the 8086
  bool beyond_286;
};

TEST(BeyondThe8086, KnowsTheGenerations) {
  const Bytes cases[] = {
      {"mov ax, 1234h", {0xB8, 0x34, 0x12}, false, false},
      {"shl ax, 1", {0xD1, 0xE0}, false, false},
      {"shl ax, cl", {0xD3, 0xE0}, false, false},
      {"push ax", {0x50}, false, false},
      {"mov ax, es:[bx]", {0x26, 0x8B, 0x07}, false, false},
      {"rep movsb", {0xF3, 0xA4}, false, false},
      {"lock add [bx], ax", {0xF0, 0x01, 0x07}, false, false},
      {"mov es, ax", {0x8E, 0xC0}, false, false},
      {"mov ax, ds", {0x8C, 0xD8}, false, false},
      {"in al, dx", {0xEC}, false, false},
      {"int 21h", {0xCD, 0x21}, false, false},
      {"jz short", {0x74, 0x02}, false, false},
      {"push eax", {0x66, 0x50}, true, true},
      {"mov ax, [eax]", {0x67, 0x8B, 0x00}, true, true},
      {"rep movsd", {0xF3, 0x66, 0xA5}, true, true},
      {"mov ax, fs:[bx]", {0x64, 0x8B, 0x07}, true, true},
      {"mov ax, gs:[bx]", {0x65, 0x8B, 0x07}, true, true},
      {"mov fs, ax", {0x8E, 0xE0}, true, true},
      {"mov ax, gs", {0x8C, 0xE8}, true, true},
      {"es: mov gs, [bx]", {0x26, 0x8E, 0x2F}, true, true},
      {"movzx ax, al", {0x0F, 0xB6, 0xC0}, true, true},
      {"jz near", {0x0F, 0x84, 0x00, 0x01}, true, true},
      {"mov eax, cr0", {0x0F, 0x20, 0xC0}, true, true},
      {"a lone 0Fh", {0x0F}, true, true},
      {"smsw ax", {0x0F, 0x01, 0xE0}, true, false},
      {"lmsw ax", {0x0F, 0x01, 0xF0}, true, false},
      {"pusha", {0x60}, true, false},
      {"cs: pusha", {0x2E, 0x60}, true, false},
      {"popa", {0x61}, true, false},
      {"bound ax, [bx]", {0x62, 0x07}, true, false},
      {"push 1234h", {0x68, 0x34, 0x12}, true, false},
      {"push 1", {0x6A, 0x01}, true, false},
      {"imul ax, bx, 1234h", {0x69, 0xC3, 0x34, 0x12}, true, false},
      {"imul ax, bx, 3", {0x6B, 0xC3, 0x03}, true, false},
      {"insb", {0x6C}, true, false},
      {"outsw", {0x6F}, true, false},
      {"shl al, 3", {0xC0, 0xE0, 0x03}, true, false},
      {"shl ax, 3", {0xC1, 0xE0, 0x03}, true, false},
      {"enter 4, 0", {0xC8, 0x04, 0x00, 0x00}, true, false},
      {"leave", {0xC9}, true, false},
  };
  for (const Bytes& c : cases) {
    EXPECT_EQ(rig::BeyondThe8086(c.code.data(), c.code.size()), c.beyond) << c.what;
    EXPECT_EQ(rig::BeyondThe286(c.code.data(), c.code.size()), c.beyond_286) << c.what;
  }
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The code segment of a program that Open Watcom linked: file offset and
// size, from the header and the link map's _TEXT line.
bool CodeRange(const std::string& program, uint32_t* start, uint32_t* size) {
  std::vector<uint8_t> exe = ReadFile(program + ".EXE");
  if (exe.size() < 32) return false;
  uint32_t header = uint32_t(exe[8] | exe[9] << 8) * 16;
  std::ifstream map(program + ".map");
  std::string line;
  static const std::regex kText(
      R"(^_TEXT\s+CODE\s+\S+\s+([0-9a-fA-F]{4}):([0-9a-fA-F]{4})\s+([0-9a-fA-F]{8})\s*$)");
  while (std::getline(map, line)) {
    std::smatch m;
    if (std::regex_match(line, m, kText)) {
      *start = header + uint32_t(std::stoul(m[1], nullptr, 16)) * 16 +
               uint32_t(std::stoul(m[2], nullptr, 16));
      *size = uint32_t(std::stoul(m[3], nullptr, 16));
      return *start + *size <= exe.size();
    }
  }
  return false;
}

struct Instruction {
  std::string line;
  std::vector<uint8_t> bytes;
};

// objdump's disassembly as an 8086 would decode it, one instruction a line
// ("  3b:\tbc 10 11 \tmov $0x1110,%sp"), with all its bytes on the line.
std::vector<Instruction> Disassemble(const std::string& exe, uint32_t start, uint32_t size) {
  char command[1024];
  std::snprintf(command, sizeof command,
                "%s -D -b binary -m i8086 --insn-width=16 --start-address=%u "
                "--stop-address=%u '%s'",
                A20_OBJDUMP, start, start + size, exe.c_str());
  std::vector<Instruction> out;
  std::FILE* pipe = popen(command, "r");
  if (pipe == nullptr) return out;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  std::istringstream lines(text);
  std::string line;
  static const std::regex kLine(R"(^\s*[0-9a-f]+:\t([0-9a-f ]+)\t?(.*)$)");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, kLine)) continue;
    Instruction instruction;
    instruction.line = line;
    std::istringstream hex(m[1].str());
    std::string byte;
    while (hex >> byte) instruction.bytes.push_back(uint8_t(std::stoul(byte, nullptr, 16)));
    out.push_back(instruction);
  }
  return out;
}

TEST(Static8086Check, TheCodeHoldsNothingAn8086Lacks) {
  for (const char* name : {"TALMORE", "KESTRIN", "A20SCAN"}) {
    SCOPED_TRACE(name);
    std::string program = std::string(A20_RIG_DOS_DIR) + "/" + name;
    uint32_t start = 0, size = 0;
    ASSERT_TRUE(CodeRange(program, &start, &size)) << "no _TEXT in " << program << ".map";
    std::vector<Instruction> code = Disassemble(program + ".EXE", start, size);
    // The whole code segment, read instruction by instruction.
    size_t covered = 0;
    for (const Instruction& i : code) covered += i.bytes.size();
    EXPECT_EQ(covered, size);
    EXPECT_GT(code.size(), 100u);
    // A20SCAN reads the PE bit with one SMSW, which runs only after the
    // FLAGS test has shown a 286 or later.
    int smsw = 0;
    for (const Instruction& i : code) {
      if (rig::IsSmswToRegister(i.bytes.data(), i.bytes.size())) {
        ++smsw;
        continue;
      }
      EXPECT_FALSE(rig::BeyondThe8086(i.bytes.data(), i.bytes.size())) << i.line;
      EXPECT_EQ(i.line.find("(bad)"), std::string::npos) << i.line;
    }
    EXPECT_EQ(smsw, std::string(name) == "A20SCAN" ? 1 : 0);
  }
}

}  // namespace
