// Real-mode conventions tested on the shipped binaries: the command tail as
// DOS passes it, output errors reported by INT 21h, the start-up's
// processor check on a 386, the instruction counts, and the a20rig-run
// command against a20sim-run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"
#include "description.h"
#include "host.h"
#include "rig.h"
#include "tests/host/driver_report.h"
#include "tools/programs.h"

namespace {

std::string Exe(const char* program) { return rig::ExePath(A20_RIG_DOS_DIR, program); }

const char kTalmoreReport[] = "A20 Enabled: FALSE\r\n";
const char kTalmoreEnable[] =
    "A20 Enabled: FALSE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n";
const char kKestrinEnable[] =
    "A20 Enabled: FALSE\r\nEnabling Keyboard Controller A20 Line\r\n"
    "A20 Enabled: TRUE\r\nA20 Enabled: TRUE\r\n";
const char kKestrinReport[] = "A20 Enabled: FALSE\r\n";

// ---------------------------------------------------------------------------
// The command tail
// ---------------------------------------------------------------------------

TEST(RigCommandTail, WordsAreSplitAsDosPassesTheTail) {
  struct Case {
    const char* name;
    const char* program;
    uint8_t length_byte;
    std::string bytes;  // PSP:0081h on
    const char* out;
  } const cases[] = {
      {"blank then E", "TALMORE", 2, std::string(" E\r"), kTalmoreEnable},
      {"NUL and 1Fh separate", "TALMORE", 3, std::string("\x00\x1F" "E\r", 4), kTalmoreEnable},
      {"tab separates", "TALMORE", 3, std::string("\x20\x09" "e\r"), kTalmoreEnable},
      {"21h does not separate", "TALMORE", 3, std::string(" !E\r"), kTalmoreReport},
      {"the text beyond the length byte is not read", "TALMORE", 1, std::string(" E\r"),
       kTalmoreReport},
      {"no 0Dh after the text", "TALMORE", 2, std::string(" E"), kTalmoreEnable},
      {"length byte larger than the PSP holds", "TALMORE", 0xFF, std::string(126, ' ') + "E",
       kTalmoreEnable},
      {"length byte 7Fh, E in the last byte", "TALMORE", 0x7F, std::string(126, '\x20') + "e",
       kTalmoreEnable},
      {"whole word between NULs", "KESTRIN", 3, std::string("\x00" "e\x00", 3), kKestrinEnable},
      {"7Fh is part of the word", "KESTRIN", 3, std::string(" e\x7F\r"), kKestrinReport},
      {"the second word does not count", "KESTRIN", 4, std::string(" x e\r"), kKestrinReport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig::RigRun run;
    ASSERT_TRUE(rig::RunExeWithRawTail(run, "", Exe(c.program), c.length_byte, c.bytes))
        << run.error;
    EXPECT_TRUE(run.result.Clean()) << run.result.fault;
    EXPECT_EQ(run.out(), c.out);
    EXPECT_EQ(run.result.exit_code, 0);

    // The host build reads the same tail the same way.
    sim::Pc host;
    sim::ResetPc(host);
    sim::SetRawCommandTail(host, c.length_byte, c.bytes);
    sim::RunResult host_result = sim::RunProgram(host, FindProgram(c.program)->entry);
    EXPECT_EQ(run.out(), host.console.out.bytes);
    EXPECT_EQ(run.result.exit_code, host_result.exit_code);
  }
}

// ---------------------------------------------------------------------------
// Output errors from INT 21h function 40h
// ---------------------------------------------------------------------------

TEST(RigOutputErrors, EndWithTheReportAndTheDosErrorAsExitCode) {
  struct Case {
    const char* machine;
    const char* program;
    std::vector<std::string> words;
    std::string out, err;
    int exit_code;
  } const cases[] = {
      {"--stdout=fail:5", "TALMORE", {"E"}, "", "Write error 5 on standard output\r\n", 5},
      {"--stdout=fail:6", "DORVANT", {}, "", "Write error 6 on standard output\r\n", 6},
      {"--stdout=fail:29", "KESTRIN", {"e"}, "", "Write error 29 on standard output\r\n", 29},
      // A full disk: DOS writes what fits and reports success with a short
      // count, which the program turns into error 39 (27h).
      {"--stdout=full:20", "TALMORE", {"E"}, "A20 Enabled: FALSE\r\n",
       "Write error 39 on standard output\r\n", 39},
      {"--stdout=full:13", "TALMORE", {}, "A20 Enabled: ", "Write error 39 on standard output\r\n",
       39},
      {"--stdout=full:0", "KESTRIN", {}, "", "Write error 39 on standard output\r\n", 39},
      // The report's own failure is not reported.
      {"--stdout=fail:6 --stderr=fail:5", "TALMORE", {}, "", "", 6},
      // VARNOSK's wait notice goes to standard error; its failure is
      // reported on standard output.
      {"--stderr=fail:5 --xms-cost=10000000", "VARNOSK", {},
       std::string(kDefaultDriverReport) + "\r\n"
       "Query A20 Line Status Measurement\r\nWrite error 5 on standard error\r\n",
       "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.machine);
    rig::RigRun run;
    ASSERT_TRUE(rig::RunExe(run, c.machine, Exe(c.program), c.words)) << run.error;
    EXPECT_EQ(run.result.fault, "");
    EXPECT_TRUE(run.result.interrupts_on_at_exit);
    EXPECT_EQ(run.out(), c.out);
    EXPECT_EQ(run.err(), c.err);
    EXPECT_EQ(run.result.exit_code, c.exit_code);
  }
}

// ---------------------------------------------------------------------------
// The processor check of the start-up code
// ---------------------------------------------------------------------------

TEST(RigStartUp, ProcessorCheckLetsA386Through) {
  for (const Program* shipped = ProgramsBegin(); shipped != ProgramsEnd(); ++shipped) {
    const char* program = shipped->name;
    SCOPED_TRACE(program);
    rig::RigRun run;
    // /? keeps VARNOSK's measurement out of it.
    ASSERT_TRUE(rig::RunExe(run, "", Exe(program), {"/?"})) << run.error;
    EXPECT_TRUE(run.result.Clean()) << run.result.fault;
    EXPECT_EQ(run.err().find("80386"), std::string::npos) << run.err();
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_FALSE(run.out().empty()) << "the program's own code ran";
  }
}

// ---------------------------------------------------------------------------
// Instruction counts
// ---------------------------------------------------------------------------

TEST(RigCounts, SplitByWhereTheInstructionsRan) {
  struct Case {
    const char* program;
    const char* machine;
    std::vector<std::string> words;
  } const cases[] = {
      {"TALMORE", "", {"E"}},
      {"KESTRIN", "", {"e"}},
      {"DORVANT", "", {"E", "/AT", "/PS2"}},
      {"DORVANT", "--xms=absent", {}},
      {"BELMIRO", "", {"/AT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.machine);
    rig::RigRun run;
    ASSERT_TRUE(rig::RunExe(run, c.machine, Exe(c.program), c.words)) << run.error;
    ASSERT_TRUE(run.result.Clean()) << run.result.fault;
    const rig::InstructionCounts& counts = run.result.counts;
    // Every INT runs its stand-in's trap and IRET, but the exit's IRET
    // never comes; every far call to the driver runs its trap and RETF.
    uint64_t far_calls = 0;
    for (uint64_t calls : run.pc.xms.calls) far_calls += calls;
    uint64_t interrupts = run.pc.console.writes.size() + run.pc.xms.multiplex_calls + 1;
    EXPECT_EQ(counts.bios, 2 * interrupts - 1);
    EXPECT_EQ(counts.driver, 2 * far_calls);
    EXPECT_GT(counts.program, 100u);
    // Each instruction costs virtual time.
    EXPECT_GE(run.pc.clock.now_ns, counts.Total() * rig::RigOptions().instruction_ns);
  }
}

// ---------------------------------------------------------------------------
// The command: ./run.sh --exe runs a20rig-run
// ---------------------------------------------------------------------------

TEST(RigCommand, PrintsExactlyWhatTheHostBuildPrints) {
  const char* lines[] = {
      "TALMORE E",
      "TALMORE",
      "--port92=absent TALMORE D",
      "--stdout=full:20 TALMORE E",
      "KESTRIN e",
      "DORVANT E /AT /PS2",
      "--xms=absent DORVANT",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    Command rig = RunCommand(std::string(A20_RIG_RUN) + " " + line);
    Command host = RunCommand(std::string(A20_SIM_RUN) + " " + line);
    EXPECT_EQ(rig.out, host.out);
    EXPECT_EQ(rig.err, host.err);
    EXPECT_EQ(rig.status, host.status);
    EXPECT_FALSE(rig.out.empty());
  }
}

TEST(RigCommand, CountReportsTheInstructionsByPlace) {
  Command run = RunCommand(std::string(A20_RIG_RUN) + " --count TALMORE E");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kTalmoreEnable);
  unsigned long long total, program, driver, bios, beyond;
  ASSERT_EQ(std::sscanf(run.err.c_str(),
                        "instructions: %llu (program %llu, driver stub %llu, BIOS/DOS "
                        "stand-ins %llu), beyond the 8086: %llu",
                        &total, &program, &driver, &bios, &beyond),
            5)
      << run.err;
  EXPECT_EQ(total, program + driver + bios);
  EXPECT_EQ(driver, 0u);
  EXPECT_EQ(bios, 21u) << "ten writes and the exit";
  EXPECT_EQ(beyond, 0u) << "TALMORE is 8086 code";
}

TEST(RigCommand, MachineFaultEndsWithStatus3) {
  Command run = RunCommand(std::string(A20_RIG_RUN) + " --budget=1000 DORVANT E");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("a20rig-run: machine fault: the run did not end within 1000 "
                         "instructions"),
            std::string::npos)
      << run.err;
}

std::string LastLine(const std::string& text) {
  size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;
  size_t begin = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
  begin = begin == std::string::npos ? 0 : begin + 1;
  return text.substr(begin, end - begin);
}

// What a20rig-run takes for PROGRAM as a path: a regular file no longer than
// an MZ header can describe (65535 pages of 512 bytes). Anything else is a
// usage error naming the path, known before a byte is read: a FIFO is not
// opened (an open would wait for a writer), /dev/zero is not read for ever.
// Each run is under timeout(1), so that one that blocks fails the row.
TEST(RigCommand, ProgramPathMustBeAnExeSizedRegularFile) {
  const std::string dir = ::testing::TempDir() + "rig_paths_" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string folder = dir + "/SOMEDIR.EXE";
  const std::string fifo = dir + "/FIFO.EXE";
  const std::string largest = dir + "/LARGEST.EXE";
  const std::string too_large = dir + "/HUGE.EXE";
  const uint64_t kLargest = 65535ull * 512;
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& [path, size] : {std::pair{largest, kLargest}, {too_large, kLargest + 1}}) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0);  // sparse: no disk used
  }
  struct Case {
    std::string path;
    std::string last_line;  // after "a20rig-run: usage error: "
  } const cases[] = {
      {folder, folder + ": a directory, not an .EXE file"},
      {dir + "/", dir + "/: a directory, not an .EXE file"},
      {"/dev/zero", "/dev/zero: a character device, not an .EXE file"},
      {fifo, fifo + ": a FIFO, not an .EXE file"},
      {too_large, too_large + ": 33553921 bytes, larger than an MZ header can describe "
                  "(33553920)"},
      // The largest file is read, and judged by its header.
      {largest, largest + ": not an MZ executable"},
      {dir + "/NONE.EXE", "cannot open " + dir + "/NONE.EXE: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Command run = RunCommand("timeout 20 " + std::string(A20_RIG_RUN) + " " + c.path);
    EXPECT_EQ(run.status, 2) << run.err;
    const std::string expected = "a20rig-run: usage error: " + c.last_line + "\n";
    for (const std::string* stream : {&run.out, &run.err}) {
      ASSERT_GE(stream->size(), expected.size()) << *stream;
      EXPECT_EQ(stream->substr(stream->size() - expected.size()), expected);
    }
  }
  for (const std::string& path : {largest, too_large, fifo}) std::remove(path.c_str());
  rmdir(folder.c_str());
  rmdir(dir.c_str());
}

// Where a driver's entry can be, around the program's block (its PSP to the
// end of the memory its .EXE's header asks for, here DORVANT's): not in it
// nor in DOS's memory control block, the paragraph right below the PSP, its
// 3 bytes of code included; below that, and right above the block in the
// free conventional memory up to 640 KiB. Both run commands take the block
// from the .EXE and say the same.
TEST(RigCommand, XmsEntryBesideTheProgramsBlock) {
  uint32_t paragraphs = 0;
  std::string error;
  ASSERT_TRUE(rig::ProgramBlockOf(Exe("DORVANT"), 0x1000, &paragraphs, &error)) << error;
  const uint32_t end = 0x10000 + paragraphs * 16;  // linear, the PSP at 1000:0000
  char block[64];
  std::snprintf(block, sizeof block, "(its block from 1000:0000 to %04X:0000)", end / 16);
  struct Case {
    uint32_t linear;  // of the entry
    const char* fault;  // what the far call meets, or null: the driver answers
  } const cases[] = {
      {0x0FFED, nullptr},  // below the memory control block, its code too
      {0x0FFEE, "its code would run into the program's memory control block"},
      {0x0FFF0, "in the program's memory control block"},
      {0x0FFFD, "in the program's memory control block"},
      {0x0FFFF, "in the program's memory control block"},
      {0x10000, "in the program's memory "},     // the PSP
      {end - 16, "in the program's memory "},    // the block's last paragraph
      {end - 1, "in the program's memory "},
      {end, nullptr},                            // free memory right above
      {0x9FFFD, nullptr},                        // the last 3 bytes below 640 KiB
      {0x9FFFE, "its code would run into video memory"},
  };
  for (const Case& c : cases) {
    char entry[16];
    std::snprintf(entry, sizeof entry, "%04X:%04X", c.linear >> 4, c.linear & 0xF);
    SCOPED_TRACE(entry);
    std::string line = std::string(" --xms-entry=") + entry + " DORVANT";
    Command host = RunCommand(std::string(A20_SIM_RUN) + line);
    Command rig = RunCommand(std::string(A20_RIG_RUN) + line);
    EXPECT_EQ(host.status, c.fault == nullptr ? 0 : 3) << host.out;
    EXPECT_EQ(rig.status, host.status);
    std::string rig_out = rig.out;
    for (size_t at = rig_out.find("a20rig-run: "); at != std::string::npos;
         at = rig_out.find("a20rig-run: ", at)) {
      rig_out.replace(at, 12, "a20sim-run: ");
    }
    EXPECT_EQ(rig_out, host.out);
    if (c.fault == nullptr) {
      EXPECT_NE(host.out.find(std::string("XMS Function Addr: ") + entry), std::string::npos)
          << host.out;
      continue;
    }
    std::string expected = std::string("a20sim-run: machine fault: far call to ") + entry +
                           ", where no XMS driver can be: " + c.fault;
    EXPECT_EQ(LastLine(host.out).rfind(expected, 0), 0u) << host.out;
    const std::string fault = c.fault;
    const std::string memory = "program's memory ";  // then the block's bounds
    if (fault.size() >= memory.size() &&
        fault.compare(fault.size() - memory.size(), memory.size(), memory) == 0) {
      EXPECT_NE(LastLine(host.out).find(block), std::string::npos) << host.out;
    }
  }
}

// The runners' own statuses 2 and 3 are codes a program can end with too:
// a last line on both streams says when the status is the runner's. A far
// call into the program itself (once a run that repeated itself for
// minutes) ends at the call.
TEST(RigCommand, RunnerStatusesSayWhoseTheyAre) {
  struct Case {
    std::string line;
    int status;
    const char* last_line;  // on both streams; null: the program's own status
  } const cases[] = {
      {std::string(A20_RIG_RUN) + " --xms-entry=1000:0100 DORVANT", 3,
       "a20rig-run: machine fault: far call to 1000:0100, where no XMS driver can be: in the "
       "program's memory (its block from 1000:0000 to "},
      {std::string(A20_SIM_RUN) + " --xms-entry=1000:0100 DORVANT", 3,
       "a20sim-run: machine fault: far call to 1000:0100, where no XMS driver can be: in the "
       "program's memory (its block from 1000:0000 to "},
      {std::string(A20_RIG_RUN) + " --kbc=frobnicated TALMORE", 2,
       "a20rig-run: usage error: bad machine option: --kbc=frobnicated"},
      {std::string(A20_SIM_RUN) + " NOSUCH", 2,
       "a20sim-run: usage error: no program NOSUCH (programs: "},
      {std::string(A20_RIG_RUN) + " --budget=x TALMORE", 2,
       "a20rig-run: usage error: bad option: --budget=x"},
      // An instruction takes at most one tick of the BIOS clock (54925493 ns);
      // a dearer one, up to 2^64 where the clock would wrap, is refused.
      {std::string(A20_RIG_RUN) + " --instruction-ns=54925493 TALMORE", 0, nullptr},
      {std::string(A20_RIG_RUN) + " --instruction-ns=54925494 TALMORE", 2,
       "a20rig-run: usage error: bad option: --instruction-ns=54925494 (from 0 to 54925493)"},
      {std::string(A20_RIG_RUN) + " --instruction-ns=1000000000000000 TALMORE", 2,
       "a20rig-run: usage error: bad option: --instruction-ns=1000000000000000"},
      {std::string(A20_RIG_RUN) + " --instruction-ns=18446744073709551615 TALMORE", 2,
       "a20rig-run: usage error: bad option: --instruction-ns=18446744073709551615"},
      {std::string(A20_RIG_RUN) + " --instruction-ns=-1 TALMORE", 2,
       "a20rig-run: usage error: bad option: --instruction-ns=-1"},
      {std::string(A20_RIG_RUN) + " --stdout=fail:3 TALMORE", 3, nullptr},
      {std::string(A20_SIM_RUN) + " --stdout=fail:2 TALMORE", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Command run = RunCommand(c.line);
    EXPECT_EQ(run.status, c.status);
    if (c.last_line == nullptr) {
      EXPECT_EQ(run.out.find("-run: "), std::string::npos) << run.out;
      EXPECT_EQ(run.err.find("-run: "), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(LastLine(run.out).rfind(c.last_line, 0), 0u) << run.out;
      EXPECT_EQ(LastLine(run.err).rfind(c.last_line, 0), 0u) << run.err;
    }
  }
}

// --help is the help: on standard output, status 0, nothing on standard
// error. A command line without a program is a usage error: the help on
// standard error, status 2, and standard output holds only the error line.
TEST(RigCommand, HelpGoesToStandardOutputAndUsageErrorsToStandardError) {
  const struct {
    const char* runner;
    const char* name;
  } runners[] = {{A20_SIM_RUN, "a20sim-run"}, {A20_RIG_RUN, "a20rig-run"}};
  for (const auto& runner : runners) {
    SCOPED_TRACE(runner.name);
    const std::string usage = std::string("usage: ") + runner.name + " [machine options] ";
    for (const char* help : {" --help", " --port92=absent --help TALMORE"}) {
      Command run = RunCommand(runner.runner + std::string(help));
      EXPECT_EQ(run.status, 0) << help;
      EXPECT_EQ(run.out.rfind(usage, 0), 0u) << run.out;
      EXPECT_NE(run.out.find("machine options:\n"), std::string::npos) << run.out;
      EXPECT_EQ(run.err, "") << help;
    }
    Command run = RunCommand(runner.runner + std::string(" --port92=absent"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind(usage, 0), 0u) << run.err;
    EXPECT_EQ(LastLine(run.err), std::string(runner.name) + ": usage error: no program named");
    EXPECT_EQ(run.out, std::string(runner.name) + ": usage error: no program named\n");
  }
}

}  // namespace
