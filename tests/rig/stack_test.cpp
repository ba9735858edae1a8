// The stack each shipped program needs: the deepest its stack went on the
// rig, over runs that take the programs' deepest paths (every method and
// source, the timed loops, an XMS error line, a failed write), against the
// stack its header gives it. The memory behind the program is filled with a
// pattern before the run; the lowest byte of the stack that no longer holds
// it is as deep as the stack went. The margin left over is for what runs on
// the program's stack on a real PC and not on the rig: hardware interrupt
// handlers (the BIOS's timer and keyboard handlers and what hooks them),
// the BIOS and a memory manager behind INT 15h and the XMS entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "description.h"
#include "rig.h"

namespace {

const uint8_t kPattern = 0xA5;
// Bytes each program's stack keeps beyond its measured need.
const uint32_t kMargin = 512;

struct StackRow {
  const char* program;
  const char* machine;
  std::vector<std::string> words;
};

std::vector<StackRow> Rows() {
  return {
      {"TALMORE", "", {}},
      {"TALMORE", "", {"E"}},
      {"TALMORE", "--stdout=fail:5", {"D"}},
      {"KESTRIN", "", {"e"}},
      {"KESTRIN", "--a20=on", {"d"}},
      {"DORVANT", "", {"/AT", "/PS2"}},
      {"DORVANT", "", {"E"}},
      {"DORVANT", "--xms-script=05:0000:82", {"E"}},
      {"BELMIRO", "", {"/AT", "/PS2"}},
      {"BELMIRO", "--stdout=full:100", {}},
      {"VARNOSK", "--xms-cost=1000000", {}},
      {"VARNOSK", "--xms-cost=1000000 --a20=on", {"/R", "/I"}},
      {"VARNOSK", "--xms-cost=1000000 --xms-script=07:0000:80", {}},
      {"A20SCAN", "", {}},
      {"A20SCAN", "--a20=on --dos=high", {}},
      {"A20SCAN", "--xms=absent --port92=absent", {}},
  };
}

uint16_t Word(const std::vector<uint8_t>& file, size_t at) {
  return uint16_t(file[at] | file[at + 1] << 8);
}

// The STACK segment's size from the link map ("STACK  STACK  DGROUP  addr  size").
uint32_t StackSize(const std::string& map_path) {
  std::ifstream in(map_path);
  std::string line;
  while (std::getline(in, line)) {
    char name[32], kind[32], group[32], address[32];
    unsigned size;
    if (std::sscanf(line.c_str(), "%31s %31s %31s %31s %x", name, kind, group, address,
                    &size) == 5 &&
        std::strcmp(name, "STACK") == 0 && std::strcmp(kind, "STACK") == 0) {
      return size;
    }
  }
  return 0;
}

TEST(StackNeed, EveryProgramKeepsItsMarginOnTheDeepestPaths) {
  std::map<std::string, uint32_t> deepest;
  std::map<std::string, uint32_t> sizes;
  for (const StackRow& row : Rows()) {
    std::string label = std::string(row.program) + " [" + row.machine + "]";
    SCOPED_TRACE(label);
    std::string exe = rig::ExePath(A20_RIG_DOS_DIR, row.program);
    std::ifstream in(exe, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(file.size(), 32u);
    uint32_t stack_size = StackSize(std::string(A20_RIG_DOS_DIR) + "/" + row.program + ".map");
    ASSERT_GT(stack_size, 0u) << "no STACK segment in the map";
    sizes[row.program] = stack_size;

    rig::RigRun run;
    std::string error;
    ASSERT_TRUE(sim::BuildMachine(run.pc, row.machine, &error)) << error;
    uint32_t load = (uint32_t(run.pc.psp_segment) + 0x10) * 16;
    uint32_t top = load + Word(file, 0x0E) * 16u + Word(file, 0x10);
    uint32_t bottom = top - stack_size;
    ASSERT_LE(top, run.pc.memory.size());
    std::memset(&run.pc.memory[bottom], kPattern, stack_size);
    ASSERT_TRUE(rig::RunExeOnMachine(run, exe, row.words)) << run.error;
    ASSERT_TRUE(run.result.fault.empty()) << run.result.fault;
    uint32_t lowest = bottom;
    while (lowest < top && run.pc.memory[lowest] == kPattern) ++lowest;
    uint32_t used = top - lowest;
    EXPECT_GT(used, 0u) << "the run wrote nothing on its stack";
    if (used > deepest[row.program]) deepest[row.program] = used;
  }
  for (const auto& [program, used] : deepest) {
    std::printf("stack of %s: %u of %u bytes used at the deepest\n", program.c_str(), used,
                sizes[program]);
    EXPECT_LE(used + kMargin, sizes[program]) << program;
  }
}

}  // namespace
