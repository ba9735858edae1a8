// The rig itself, driven by RIGPROBE.EXE (tests/rig/fixtures/probe.asm):
// how DOS loads and enters the program, the A20 wrap-around, the BIOS
// clock, the interrupt flag, and every way a run must fail loudly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "description.h"
#include "rig.h"

namespace {

const std::string kProbe = A20_RIG_TEST_DIR "/RIGPROBE.EXE";
constexpr uint8_t kReportInterrupt = 0x60;

uint16_t Word(const sim::Pc& pc, uint32_t linear) {
  return uint16_t(pc.memory[linear] | (pc.memory[linear + 1] << 8));
}

// One INT 60h of the probe: the registers it was issued with, and where
// from (the return address and FLAGS image on the stand-in's stack).
struct Report {
  RegisterPack regs;
  uint16_t caller_cs, caller_ip, caller_ss, caller_sp;
  bool sim_interrupts;  // the simulated PC's flag while the stand-in ran
};

struct ProbeRun {
  sim::Pc pc;
  rig::RigResult result;
  std::vector<Report> reports;
  rig::LoadInfo load;
};

using Setup = std::function<void(rig::Rig&)>;

void RunProbe(ProbeRun& run, const std::string& description, const std::string& word,
              rig::RigOptions options = rig::RigOptions(), const Setup& setup = nullptr) {
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(run.pc, description, &error)) << error;
  sim::SetCommandLine(run.pc, {word});
  rig::Rig rig(run.pc, options);
  ASSERT_TRUE(rig.LoadExe(kProbe, &error)) << error;
  rig.OnInterrupt(kReportInterrupt, [&](RegisterPack& regs) {
    rig::CpuState cpu = rig.Cpu();
    uint32_t frame = uint32_t(cpu.SS) * 16 + uint16_t(cpu.ESP);
    run.reports.push_back({regs, Word(run.pc, frame + 2), Word(run.pc, frame), cpu.SS,
                           uint16_t(cpu.ESP + 6), run.pc.interrupts_enabled});
  });
  if (setup) setup(rig);
  run.result = rig.Run();
  run.load = rig.load();
}

rig::MzImage ProbeHeader() {
  std::vector<uint8_t> file;
  rig::MzImage image;
  std::string error;
  EXPECT_TRUE(rig::ReadFile(kProbe, &file, &error)) << error;
  EXPECT_TRUE(rig::ParseMz(file, &image, &error)) << error;
  return image;
}

// ---------------------------------------------------------------------------
// Loading and entry
// ---------------------------------------------------------------------------

TEST(RigLoad, EntersAnExeWithTheRegistersDosSets) {
  ProbeRun run;
  RunProbe(run, "", "R");
  ASSERT_TRUE(run.result.Clean()) << run.result.fault;
  ASSERT_GE(run.reports.size(), 1u);
  const Report& entry = run.reports[0];
  rig::MzImage mz = ProbeHeader();

  // DS = ES = PSP; CS:IP and SS:SP from the header, relative to PSP + 10h.
  EXPECT_EQ(entry.regs.DS, 0x1000);
  EXPECT_EQ(entry.regs.ES, 0x1000);
  EXPECT_EQ(entry.caller_cs, 0x1010 + mz.cs);
  EXPECT_EQ(entry.caller_ip, mz.ip + 2);  // after the INT 60h at the entry
  EXPECT_EQ(entry.caller_ss, 0x1010 + mz.ss);
  EXPECT_EQ(entry.caller_sp, mz.sp);
  EXPECT_EQ(entry.regs.EFLAGS & (kFlagInterrupt | kFlagDirection), kFlagInterrupt);
  // DOS sets only the 16-bit registers; the upper halves are left over.
  EXPECT_EQ(entry.regs.EAX >> 16, 0xDEADu);
  EXPECT_EQ(entry.regs.EBP >> 16, 0xDEADu);

  // The block DOS grants: PSP, module, and exactly the minimum = maximum
  // the header asks for. PSP:0002 names the segment after it.
  EXPECT_EQ(run.load.block_paragraphs, 0x10 + mz.ModuleParagraphs() + mz.min_alloc);
  EXPECT_EQ(Word(run.pc, 0x10000 + 2), 0x1000 + run.load.block_paragraphs);
  EXPECT_EQ(Word(run.pc, 0x10000), 0x20CD);  // INT 20h at PSP:0000
  // The command tail the machine set stays as COMMAND.COM left it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&run.pc.memory[0x10080]), 4),
            std::string("\x02 R\r", 4));
}

// A hand-made image: MOV AX,seg (relocated), INT 60h, exit.
rig::MzImage RelocatingImage(uint16_t min_alloc, uint16_t max_alloc) {
  rig::MzImage mz;
  mz.module = {0xB8, 0x00, 0x00, 0xCD, 0x60, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  mz.module.resize(32, 0x90);
  mz.relocations = {{0x0001, 0x0000}};
  mz.min_alloc = min_alloc;
  mz.max_alloc = max_alloc;
  mz.sp = 0x0100;
  mz.ss = 0x0002;  // the stack right after the module's two paragraphs
  return mz;
}

TEST(RigLoad, AppliesRelocationsAndGrantsMemoryAsDosWould) {
  struct Case {
    const char* name;
    uint16_t min_alloc, max_alloc;
    bool loads;
    uint32_t block_paragraphs;  // PSP + module + granted
  } const cases[] = {
      {"exactly the minimum", 0x10, 0x10, true, 0x10 + 2 + 0x10},
      {"maximum FFFFh takes all conventional memory", 0x10, 0xFFFF, true, 0xA000 - 0x1000},
      {"maximum below the minimum gives the minimum", 0x20, 0x10, true, 0x10 + 2 + 0x20},
      {"more than DOS has", 0x9000, 0x9000, false, 0},
      {"load high (0, 0) is refused", 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Pc pc;
    sim::ResetPc(pc);
    rig::Rig rig(pc);
    std::string error;
    bool loaded = rig.LoadImage(RelocatingImage(c.min_alloc, c.max_alloc), &error);
    ASSERT_EQ(loaded, c.loads) << error;
    if (!loaded) continue;
    EXPECT_EQ(rig.load().block_paragraphs, c.block_paragraphs);
    uint16_t ax = 0;
    rig.OnInterrupt(kReportInterrupt, [&](RegisterPack& regs) { ax = regs.AX; });
    rig::RigResult result = rig.Run();
    ASSERT_TRUE(result.Clean()) << result.fault;
    EXPECT_EQ(ax, 0x1010) << "the relocated word holds the load segment";
  }
}

TEST(RigLoad, RefusesFilesThatAreNoExecutable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* message;
  } const cases[] = {
      {"no MZ signature", std::vector<uint8_t>(64, 0x90), "not an MZ executable"},
      {"shorter than its header says",
       {'M', 'Z', 0x00, 0x00, 0x04, 0x00, 0, 0, 0x02, 0, 0x10, 0, 0x10, 0, 0, 0,
        0, 1, 0, 0, 0, 0, 0, 0, 0x1C, 0, 0, 0},
       "past the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig::MzImage image;
    std::string error;
    EXPECT_FALSE(rig::ParseMz(c.file, &image, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// ---------------------------------------------------------------------------
// Memory behind the A20 gate
// ---------------------------------------------------------------------------

TEST(RigA20, FfffColon0010WrapsToZeroExactlyWhileTheGateIsOff) {
  ProbeRun run;
  RunProbe(run, "", "W");
  ASSERT_TRUE(run.result.Clean()) << run.result.fault;
  // Report 0 is the entry; then one report per step.
  struct Step {
    const char* name;
    bool line;
  } const steps[] = {
      {"at boot", false},
      {"port 92h bit 1 set", true},
      {"port 92h bit 1 clear", false},
      {"XMS local enable (8042)", true},
      {"XMS local disable", false},
  };
  ASSERT_EQ(run.reports.size(), 1 + std::size(steps));
  uint16_t low = Word(run.pc, 0);
  uint16_t hma = Word(run.pc, 0x100000);
  ASSERT_NE(low, hma) << "the HMA pattern must differ from the vector table";
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].name);
    const RegisterPack& regs = run.reports[i + 1].regs;
    EXPECT_EQ(regs.BX, low);
    EXPECT_EQ(regs.AX, steps[i].line ? hma : low);
  }
  EXPECT_EQ(run.pc.xms.calls[0x05], 1u);
  EXPECT_EQ(run.pc.xms.calls[0x06], 1u);
}

// The last bytes of the program's block are the program's; an access that
// begins there and runs past the end is not, read or write, byte to dword.
TEST(RigMemory, AccessRunningPastTheBlockEndFaults) {
  // 32 bytes of module and 100h paragraphs more: the block (PSP included)
  // ends 1020h bytes after the module's start, where CS and DS point.
  struct Case {
    std::vector<uint8_t> access;  // with DS = CS
    const char* fault;            // null: the run ends cleanly
  } const cases[] = {
      {{0xA1, 0x1E, 0x10}, nullptr},                                   // mov ax, [101Eh]
      {{0xA0, 0x1F, 0x10}, nullptr},                                   // mov al, [101Fh]
      {{0xA1, 0x1F, 0x10}, "read of 2 bytes at linear %06Xh"},         // mov ax, [101Fh]
      {{0xA3, 0x1F, 0x10}, "write of 2 bytes at linear %06Xh"},        // mov [101Fh], ax
      {{0x66, 0xA1, 0x1D, 0x10}, "read of 4 bytes at linear %06Xh"},   // mov eax, [101Dh]
      {{0x66, 0xA1, 0x1C, 0x10}, nullptr},                             // mov eax, [101Ch]
      {{0xA0, 0x20, 0x10}, "read of 1 bytes at linear %06Xh"},         // mov al, [1020h]
  };
  for (const Case& c : cases) {
    rig::MzImage mz;
    mz.module = {0x8C, 0xC8, 0x8E, 0xD8};  // mov ax, cs; mov ds, ax
    mz.module.insert(mz.module.end(), c.access.begin(), c.access.end());
    const uint8_t exit[] = {0xB8, 0x00, 0x4C, 0xCD, 0x21};  // mov ax, 4C00h; int 21h
    mz.module.insert(mz.module.end(), std::begin(exit), std::end(exit));
    mz.module.resize(32, 0x90);
    mz.min_alloc = mz.max_alloc = 0x100;
    mz.sp = 0x1000;
    sim::Pc pc;
    sim::ResetPc(pc);
    rig::Rig rig(pc);
    std::string error;
    ASSERT_TRUE(rig.LoadImage(mz, &error)) << error;
    uint32_t module = rig.load().load_segment * 16u;
    uint32_t offset = uint32_t(c.access[c.access.size() - 2] | (c.access.back() << 8));
    SCOPED_TRACE(offset);
    rig::RigResult result = rig.Run();
    if (c.fault == nullptr) {
      EXPECT_TRUE(result.Clean()) << result.fault;
    } else {
      char expected[96];
      std::snprintf(expected, sizeof expected, c.fault, module + offset);
      EXPECT_NE(result.fault.find(expected), std::string::npos) << result.fault;
      EXPECT_NE(result.fault.find("outside the memory the program may touch"),
                std::string::npos);
    }
  }
}

// The block's pages above the load module are the rig's store window
// (data and stack); code the program copies there runs as on a PC.
TEST(RigMemory, CodeCopiedIntoTheDataPagesRuns) {
  rig::MzImage mz;
  mz.module = {
      0x8C, 0xC8,              // mov ax, cs
      0x8E, 0xD8,              // mov ds, ax
      0x8E, 0xC0,              // mov es, ax
      0xBF, 0x00, 0x20,        // mov di, 2000h: a page above the module
      0xBE, 0x1A, 0x00,        // mov si, the routine below
      0xB9, 0x06, 0x00,        // mov cx, 6
      0xFC,                    // cld
      0xF3, 0xA4,              // rep movsb
      0xE8, 0xEB, 0x1F,        // call 2000h
      0xB8, 0x00, 0x4C,        // mov ax, 4C00h
      0xCD, 0x21,              // int 21h
      0xB8, 0x34, 0x12,        // the routine: mov ax, 1234h
      0xCD, 0x60,              //   int 60h
      0xC3,                    //   ret
  };
  mz.module.resize(32, 0x90);
  mz.min_alloc = mz.max_alloc = 0x300;  // 12 KiB of data and stack
  mz.sp = 0x3000;
  sim::Pc pc;
  sim::ResetPc(pc);
  rig::Rig rig(pc);
  std::string error;
  ASSERT_TRUE(rig.LoadImage(mz, &error)) << error;
  uint32_t module = rig.load().load_segment * 16u;
  std::vector<uint16_t> reports;
  uint16_t return_address = 0;
  rig.OnInterrupt(kReportInterrupt, [&](RegisterPack& regs) {
    reports.push_back(regs.AX);
    // The call's return address, on the stack in those pages.
    return_address = Word(pc, module + 0x3000 - 2);
  });
  rig::RigResult result = rig.Run();
  ASSERT_TRUE(result.Clean()) << result.fault;
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(reports, std::vector<uint16_t>{0x1234});
  EXPECT_EQ(return_address, 21);
  EXPECT_EQ(pc.memory[module + 0x2000], 0xB8);
  EXPECT_EQ(pc.memory[module + 0x2005], 0xC3);
}

// ---------------------------------------------------------------------------
// The BIOS clock and the interrupt flag
// ---------------------------------------------------------------------------

TEST(RigClock, TickCountAt0040Colon006CFollowsVirtualTime) {
  struct Case {
    const char* description;
    uint32_t start, after_halts;
  } const cases[] = {
      {"", 0, 3},
      {"--start-tick=1000", 1000, 1003},
      {"--start-tick=1573039", 1573039, 2},  // midnight after the first halt
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ProbeRun run;
    RunProbe(run, c.description, "T");
    ASSERT_TRUE(run.result.Clean()) << run.result.fault;
    ASSERT_EQ(run.reports.size(), 5u);
    EXPECT_EQ(run.reports[1].regs.EAX, c.start);
    EXPECT_EQ(run.reports[2].regs.EAX, c.after_halts) << "each HLT waits for the next tick";
    EXPECT_EQ(run.reports[3].regs.EAX, c.after_halts)
        << "no tick is served while interrupts are off";
    EXPECT_EQ(run.reports[4].regs.EAX, c.after_halts + 1)
        << "the tick that fell due is served at STI, once";
  }
}

TEST(RigInterruptFlag, TheSimulatedPcFollowsCliAndSti) {
  ProbeRun run;
  std::vector<bool> sim_flags, pack_flags;
  RunProbe(run, "", "I", rig::RigOptions(), [&](rig::Rig& rig) {
    rig.OnFarCall({0x0010, 0x0FE1}, [&](RegisterPack& regs) {
      sim_flags.push_back(run.pc.interrupts_enabled);
      pack_flags.push_back((regs.EFLAGS & kFlagInterrupt) != 0);
    });
  });
  ASSERT_TRUE(run.result.Clean()) << run.result.fault;
  EXPECT_EQ(sim_flags, (std::vector<bool>{false, true}));
  EXPECT_EQ(pack_flags, (std::vector<bool>{false, true}));
}

// PUSHF, CLI, POPF leaves the flag PUSHF saved, in the processor and in the
// simulated PC, whatever comes right after the POPF and whichever flag the
// program was entered with; a POPF from another stack than PUSHF's loads
// that stack's word (here 0), as on any x86 in real mode.
TEST(RigInterruptFlag, PopfRestoresTheFlagThatPushfSaved) {
  struct Case {
    const char* word;
    bool entry;            // the interrupt flag the program starts with
    const char* fault;     // "" for a run that reaches its exit
    bool after;            // the flag at the report after the POPF
    uint32_t ticks;        // the tick count read right after the POPF ('t')
  } const cases[] = {
      {"Fx", true, "", true, 0},   {"Fx", false, "", false, 0},
      {"Fo", true, "", true, 0},   {"Fo", false, "", false, 0},
      {"Fi", true, "", true, 0},   {"Fi", false, "", false, 0},
      {"Fh", true, "", true, 0},   {"Fh", false, "halt with interrupts off", false, 0},
      {"Fd", true, "", true, 0},   {"Fd", false, "", false, 0},
      // The tick that fell due under CLI is served at the POPF that turns
      // interrupts on again, before the next instruction reads the count.
      {"Ft", true, "", true, 1},   {"Ft", false, "", false, 0},
      {"Fs", true, "", false, 0},  {"Fs", false, "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + (c.entry ? " entered with IF 1" : " entered with IF 0"));
    ProbeRun run;
    RunProbe(run, "", c.word, rig::RigOptions(),
             [&](rig::Rig&) { run.pc.interrupts_enabled = c.entry; });
    ASSERT_GE(run.reports.size(), 1u);
    EXPECT_EQ((run.reports[0].regs.EFLAGS & kFlagInterrupt) != 0, c.entry);
    if (*c.fault != '\0') {
      EXPECT_NE(run.result.fault.find(c.fault), std::string::npos) << run.result.fault;
      continue;
    }
    EXPECT_EQ(run.result.fault, "");
    EXPECT_EQ(run.result.exit_code, 0);
    if (std::string(c.word) != "Fx") {
      ASSERT_EQ(run.reports.size(), 2u);
      const Report& after = run.reports[1];
      EXPECT_EQ((after.regs.EFLAGS & kFlagInterrupt) != 0, c.after) << "the processor's IF";
      EXPECT_EQ(after.sim_interrupts, c.after) << "the simulated PC's flag";
      if (std::string(c.word) == "Ft") {
        EXPECT_EQ(after.regs.EAX, c.ticks) << "the tick count right after the POPF";
      }
    }
    EXPECT_EQ(run.result.interrupts_on_at_exit, c.after);
    EXPECT_EQ(run.pc.interrupts_enabled, c.after);
  }
}

// ---------------------------------------------------------------------------
// Runs that a real PC would punish
// ---------------------------------------------------------------------------

TEST(RigFaults, EndTheRunLoudly) {
  struct Case {
    const char* word;
    const char* description;
    const char* fault;
  } const cases[] = {
      {"a", "", "read of 2 bytes at linear 000500h, outside the memory the program may touch"},
      {"b", "", "write of 2 bytes at linear 000084h"},
      {"c", "", "read of 2 bytes at linear 01F100h"},
      {"d", "", "divide error (#DE)"},
      {"e", "", "invalid opcode (#UD)"},
      {"f", "", "did not end within 100000 instructions"},
      {"g", "", "halt with interrupts off"},
      {"i", "", "INT 21h function 09h (AX=0969h) is not provided by the rig"},
      {"j", "", "no handler for INT 10h"},
      {"k", "", "execution at 5000:0000"},
      {"l", "", "processor reset by port 92h bit 0"},
      {"m", "", "no room on the stack"},
      {"n", "--xms=absent", "execution at 0FE1:0010"},
      {"p", "", "no handler for INT 03h"},
  };
  rig::RigOptions options;
  options.instruction_budget = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("case ") + c.word);
    ProbeRun run;
    RunProbe(run, c.description, c.word, options);
    EXPECT_NE(run.result.fault.find(c.fault), std::string::npos) << run.result.fault;
    EXPECT_EQ(run.result.exit_code, -1);
    EXPECT_FALSE(run.result.Clean());
  }
}

TEST(RigFaults, InterruptsLeftOffAtExit) {
  ProbeRun run;
  RunProbe(run, "", "h");
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_FALSE(run.result.interrupts_on_at_exit);
  EXPECT_FALSE(run.pc.interrupts_enabled);
  EXPECT_FALSE(run.result.Clean());
}

}  // namespace
