// The programs under a real DOS: FreeDOS's kernel (build 2046) with HimemX
// 3.39, Jemm386 or JemmEx 5.87 from CONFIG.SYS, booted from a floppy on
// QEMU (SeaBIOS) and Bochs (the Bochs BIOS), on their instruction clocks.
// The project's shell (runshell.asm) runs each session's command lines one
// after the other on one machine and sends what each wrote, its exit code
// and the A20 line right after it.
//
// Measured on these machines (QEMU 7.2 -accel tcg -icount shift=7,sleep=off;
// Bochs 2.7 with clock sync=none):
//   - The BIOSes boot with A20 on, so HimemX as loaded picks its "always on"
//     method: local enables succeed, local disables answer 94h (82h at count
//     0 with DOS=HIGH), and the line never moves through the driver.
//   - With DOS=HIGH, the kernel in the HMA checks the memory wrap at every
//     INT 21h and asks the driver for a local enable until it stops wrapping
//     (forceEnableA20 in kernel.asm). A program that switches A20 off behind
//     an "always on" driver (TALMORE D, KESTRIN d) never returns: the loop
//     runs with interrupts off, so the host's limit ends the machine.
//   - /METHOD:KBC and /METHOD:FAST make HimemX switch the line.
//   - Jemm386 and JemmEx run DOS in virtual 8086 mode: they trap ports 60h,
//     64h and 92h and emulate one A20 bit behind every source; INT 15h
//     2400h/2401h answer AH=86h. NOA20 turns the emulation off.
//
// Each session is judged by the one rule (tests/peer/judge): the commands
// on the simulated PC wired as that machine, one after the other, show what
// the emulator showed, and a command that never returned is one the
// simulated PC ends with a machine fault. The same commands on the simulated
// PC wired as a real AT give each row's sentence.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "boards.h"
#include "boot_machine.h"
#include "cells.h"
#include "description.h"
#include "freedos_machine.h"
#include "judge.h"
#include "program_list.h"
#include "board.h"

#ifndef A20_PEER_DOS_DIR
#error "A20_PEER_DOS_DIR must name the build's folder of DOS programs"
#endif
#ifndef A20_BOOT_CELL_PARTS
#error "A20_BOOT_CELL_PARTS must name the folder of the rows' report cells"
#endif
#ifndef A20_SPIN
#error "A20_SPIN must name SPIN.EXE, a program that never returns"
#endif
#ifndef A20_FREEDOS_PIECES
#error "A20_FREEDOS_PIECES must name the folder of FreeDOS's kernel and drivers"
#endif

namespace {

namespace fs = std::filesystem;

// The board each emulator is, as the simulated PC is wired (boards.h), with
// A20 on as the BIOS leaves it.
struct Board {
  const char* machine;
  const char* board;
};

const Board kBoards[] = {
    {"qemu-pc", boot::kQemuBoardOn},
    {"qemu-isapc", boot::kQemuBoardOn},
    {"qemu-q35", boot::kQemuBoardOn},
    {"bochs", boot::kBochsBoardOn},
};

// A FreeDOS configuration: CONFIG.SYS and the simulated PC's options for the
// same drivers and kernel.
struct Config {
  const char* id;
  const char* title;
  const char* config_sys;
  const char* dos;  // the simulated PC: the drivers and where DOS runs
};

const Config kConfigs[] = {
    {"himemx-high", "HimemX as loaded, DOS=HIGH", "DOS=HIGH\nDEVICE=A:\\HIMEMX.EXE\n",
     "--xms=himemx --dos=freedos-high"},
    {"himemx-low", "HimemX as loaded, DOS=LOW", "DOS=LOW\nDEVICE=A:\\HIMEMX.EXE\n",
     "--xms=himemx"},
    {"kbc-high", "HimemX /METHOD:KBC, DOS=HIGH",
     "DOS=HIGH\nDEVICE=A:\\HIMEMX.EXE /METHOD:KBC\n",
     "--xms=himemx --xms-method=kbc --dos=freedos-high"},
    {"kbc-low", "HimemX /METHOD:KBC, DOS=LOW", "DOS=LOW\nDEVICE=A:\\HIMEMX.EXE /METHOD:KBC\n",
     "--xms=himemx --xms-method=kbc"},
    {"fast-high", "HimemX /METHOD:FAST, DOS=HIGH",
     "DOS=HIGH\nDEVICE=A:\\HIMEMX.EXE /METHOD:FAST\n",
     "--xms=himemx --xms-method=fast --dos=freedos-high"},
    {"fast-low", "HimemX /METHOD:FAST, DOS=LOW",
     "DOS=LOW\nDEVICE=A:\\HIMEMX.EXE /METHOD:FAST\n", "--xms=himemx --xms-method=fast"},
    {"jemm386-high", "HimemX and Jemm386, DOS=HIGH",
     "DOS=HIGH\nDEVICE=A:\\HIMEMX.EXE\nDEVICE=A:\\JEMM386.EXE\n",
     "--xms=himemx --v86-manager=jemm386 --dos=freedos-high"},
    {"jemm386-low", "HimemX and Jemm386, DOS=LOW",
     "DOS=LOW\nDEVICE=A:\\HIMEMX.EXE\nDEVICE=A:\\JEMM386.EXE\n",
     "--xms=himemx --v86-manager=jemm386"},
    {"jemm386-noa20", "HimemX and Jemm386 NOA20, DOS=LOW",
     "DOS=LOW\nDEVICE=A:\\HIMEMX.EXE\nDEVICE=A:\\JEMM386.EXE NOA20\n",
     "--xms=himemx --v86-manager=jemm386 --v86-a20=off"},
    {"jemmex-high", "JemmEx, DOS=HIGH", "DOS=HIGH\nDEVICE=A:\\JEMMEX.EXE\n",
     "--v86-manager=jemmex --dos=freedos-high"},
    {"jemmex-low", "JemmEx, DOS=LOW", "DOS=LOW\nDEVICE=A:\\JEMMEX.EXE\n",
     "--v86-manager=jemmex"},
    {"noxms", "no XMS driver", "DOS=LOW\n", "--xms=absent"},
};

// The sessions: every program's main forms in turn on one machine, and the
// sequences a user types.
struct Session {
  const char* id;
  const char* name;
  std::vector<const char*> commands;
};

const Session kSessions[] = {
    {"each", "each program in turn",
     {"TALMORE", "TALMORE E", "TALMORE D", "KESTRIN", "KESTRIN e", "KESTRIN d", "DORVANT",
      "DORVANT E", "DORVANT D", "DORVANT E /AT /PS2", "BELMIRO /AT /PS2", "VARNOSK",
      "VARNOSK /R", "A20SCAN", "A20SCAN /I"}},
    {"talmore-kestrin-scan", "TALMORE D, then KESTRIN E, then A20SCAN",
     {"TALMORE D", "KESTRIN E", "A20SCAN"}},
    {"dorvant-belmiro", "DORVANT E, then BELMIRO", {"DORVANT E", "BELMIRO"}},
    {"scan-twice", "A20SCAN twice", {"A20SCAN", "A20SCAN"}},
};

// The shipped programs (tools/programs.txt), the .EXE files each boot gets.
#define A20_PROGRAM_NAME(name, entry) #name,
const char* const kPrograms[] = {A20_PROGRAMS(A20_PROGRAM_NAME)};
#undef A20_PROGRAM_NAME

struct Case {
  const Board* board;
  const Config* config;
  const Session* session;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.board->machine << "-freedos-" << c.config->id << ": " << c.session->name;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Board& board : kBoards) {
    for (const Config& config : kConfigs) {
      for (const Session& session : kSessions) cases.push_back({&board, &config, &session});
    }
  }
  return cases;
}

std::string TestName(const std::string& text) {
  std::string name;
  for (char c : text) name += std::isalnum(uint8_t(c)) ? c : '_';
  return name;
}

std::string ColumnId(const Case& c) {
  return std::string(c.board->machine) + "-freedos-" + c.config->id;
}

// "QEMU 7.2 pc (i440FX, SeaBIOS)" -> "QEMU 7.2 pc"
std::string ShortTitle(const std::string& machine) {
  std::string title = boot::FindMachine(machine)->title;
  return title.substr(0, title.find(" ("));
}

std::string DriverOf(const Config& config) {
  std::string id = config.id;
  std::string kernel = "FreeDOS kernel 2046";
  if (id == "noxms") return kernel + ", no XMS driver";
  if (id.rfind("jemmex", 0) == 0) return kernel + ", JemmEx 5.87 (its own XMS driver 3.82)";
  if (id.rfind("jemm386", 0) == 0) return kernel + ", HimemX 3.39 under Jemm386 5.87";
  return kernel + ", HimemX 3.39";
}

// The row for the judge: the simulated PC wired as the machine, and the same
// drivers and kernel on a real AT (the gates ORed; on isapc an ISA-bus AT,
// which has no port 92h).
judge::Machines MachinesOf(const Case& c) {
  judge::Machines machines;
  std::string board = c.board->board;
  machines.wired = std::string(c.config->dos) + " " + board;
  board = std::regex_replace(board, std::regex("--a20-gates=[a-z-]+"), "--a20-gates=or");
  machines.real = std::string(c.config->dos) + " " + board;
  if (std::string(c.board->machine) == "qemu-isapc") {
    machines.real += " --port92=absent";
    machines.real_title = "an ISA-bus AT (no port 92h: it reads FFh)";
  }
  machines.peer_title = ShortTitle(c.board->machine) + " with FreeDOS";
  return machines;
}

// Whether the simulated PC takes a description; *why when it does not.
bool SimulatedPcTakes(const std::string& description, std::string* why) {
  sim::Pc pc;
  return sim::BuildMachine(pc, description, why);
}

judge::Command CommandOf(const std::string& line) {
  size_t space = line.find(' ');
  judge::Command command;
  command.program = line.substr(0, space);
  command.args = space == std::string::npos ? "" : line.substr(space + 1);
  return command;
}

judge::Capture CaptureOf(const freedos::CommandRun& run) {
  judge::Capture capture;
  capture.hung = run.hung;
  capture.stdout_bytes = run.stdout_bytes;
  capture.stderr_bytes = run.stderr_bytes;
  capture.exit_code = run.returned ? run.exit_code : -1;
  if (run.returned) {
    capture.line_on = run.line_on;
    capture.port92_bit = run.port92 < 0 ? -1 : (run.port92 >> 1) & 1;
  }
  return capture;
}

using judge::Json;

Json Number(double n) {
  Json value;
  value.kind = Json::Number;
  value.number = n;
  return value;
}

Json Bool(bool b) {
  Json value;
  value.kind = Json::Bool;
  value.boolean = b;
  return value;
}

// One report cell per command that ran, in the session's order; the
// session's boots are named apart when a hang needed a fresh one.
struct CellOut {
  std::string session;
  judge::Command command;
  freedos::CommandRun run;
  const judge::Verdict* verdict = nullptr;  // null: not judged
  std::string result, note;
  double boot_seconds = 0;
};

void WriteCells(const Case& c, const judge::Machines& machines, bool judged,
                const std::vector<CellOut>& cells) {
  fs::path dir = fs::path(A20_BOOT_CELL_PARTS) / ColumnId(c);
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  std::ofstream file(dir / (std::string("freedos-") + c.session->id + ".jsonl"),
                     std::ios::binary);
  for (const CellOut& cell : cells) {
    const freedos::CommandRun& run = cell.run;
    Json out;
    out.kind = Json::Object;
    out.Set("machine", Json::Of(ColumnId(c)));
    out.Set("title", Json::Of(ShortTitle(c.board->machine) + " with FreeDOS, " +
                              c.config->title));
    out.Set("emulator", Json::Of(std::string(boot::FindMachine(c.board->machine)->title) +
                                 ", FreeDOS, " + c.config->title));
    out.Set("driver", Json::Of(DriverOf(*c.config)));
    out.Set("program", Json::Of(cell.command.program));
    out.Set("args", Json::Of(cell.command.args));
    out.Set("session", Json::Of(cell.session));
    out.Set("oneMachine", Bool(true));  // every session of the column: one configuration
    out.Set("stdout", run.returned ? Json::Of(run.stdout_bytes) : Json::OfNull());
    out.Set("stderr", run.returned ? Json::Of(run.stderr_bytes) : Json::OfNull());
    out.Set("exitCode", run.returned ? Number(run.exit_code) : Json::OfNull());
    out.Set("crashes", Number(0));
    if (run.hung) out.Set("hangs", Bool(true));
    out.Set("differs", Json::Of(cell.verdict != nullptr ? cell.verdict->differs : ""));
    out.Set("result", Json::Of(cell.result));
    if (judged) {
      out.Set("wired", Json::Of(machines.wired));
      out.Set("real", Json::Of(machines.real));
      out.Set("realTitle", Json::Of(machines.real_title));
      out.Set("realStdout", cell.verdict != nullptr && !run.hung
                                ? Json::Of(cell.verdict->real.stdout_bytes)
                                : Json::OfNull());
    }
    if (!cell.note.empty()) out.Set("note", Json::Of(cell.note));
    Json end;
    if (run.returned && run.line_on >= 0) {
      end.kind = Json::Object;
      end.Set("line", Number(run.line_on));
      end.Set("port92", Number(run.port92));
    }
    out.Set("end", end);
    file << judge::WriteJson(out) << "\n";
  }
}

class FreedosPeer : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!boot::EmulatorInstalled(GetParam().board->machine)) {
      GTEST_SKIP() << "the emulator for " << GetParam().board->machine << " is not installed";
    }
    std::string missing = freedos::MissingPieces(A20_FREEDOS_PIECES);
    if (!missing.empty()) {
      GTEST_SKIP() << A20_FREEDOS_PIECES << " lacks " << missing;
    }
  }
};

TEST_P(FreedosPeer, ShowsWhatTheSimulatedPcWiredAsItShows) {
  const Case& c = GetParam();
  std::vector<std::string> programs;
  for (const char* program : kPrograms) {
    programs.push_back((fs::path(A20_PEER_DOS_DIR) / (std::string(program) + ".EXE")).string());
    ASSERT_TRUE(fs::is_regular_file(programs.back())) << programs.back() << " not built";
  }
  judge::Machines machines = MachinesOf(c);
  std::string why;
  bool judged = SimulatedPcTakes(machines.wired, &why);
  // Boots until every command has run: a command that never returns ends
  // its boot and the session (a sequence stops there; the rows of "each
  // program in turn" go on in a fresh boot).
  std::vector<std::string> pending(c.session->commands.begin(), c.session->commands.end());
  const bool go_on = std::string(c.session->id) == "each";
  std::vector<CellOut> cells;
  std::vector<judge::Verdict> all_verdicts;
  all_verdicts.reserve(pending.size());
  int boot_number = 0;
  while (!pending.empty()) {
    ++boot_number;
    freedos::Request request;
    request.machine = c.board->machine;
    request.pieces = A20_FREEDOS_PIECES;
    request.config_sys = c.config->config_sys;
    request.commands = pending;
    request.programs = programs;
    freedos::Result result = freedos::Run(request);
    ASSERT_TRUE(result.error.empty()) << result.error;
    const freedos::ShellRun& shell = result.shell;
    ASSERT_TRUE(shell.started) << "the shell never started\n" << result.boot.emulator_error;
    ASSERT_TRUE(shell.shell_text.empty()) << shell.shell_text;
    ASSERT_FALSE(shell.commands.empty()) << "no command ran";
    bool hung = shell.commands.back().hung;
    ASSERT_TRUE(shell.ended || hung)
        << "the machine stopped before the shell's end mark\n" << result.boot.emulator_error;
    ASSERT_LE(shell.commands.size(), pending.size());
    std::printf("%s, boot %d: %zu commands in %.2f s%s\n", ColumnId(c).c_str(), boot_number,
                shell.commands.size(), result.boot.seconds,
                hung ? " (the last never returned)" : "");
    std::string session = c.session->name;
    if (boot_number > 1) session += ", boot " + std::to_string(boot_number);
    std::vector<judge::Command> commands;
    std::vector<judge::Capture> captures;
    for (size_t i = 0; i < shell.commands.size(); ++i) {
      EXPECT_EQ(shell.commands[i].line, pending[i]);
      commands.push_back(CommandOf(pending[i]));
      captures.push_back(CaptureOf(shell.commands[i]));
    }
    std::vector<judge::Verdict> verdicts;
    if (judged) verdicts = judge::JudgeSession(machines, commands, captures);
    for (size_t i = 0; i < commands.size(); ++i) {
      CellOut cell;
      cell.session = session;
      cell.command = commands[i];
      cell.run = shell.commands[i];
      bool failed = false;
      if (judged) {
        all_verdicts.push_back(verdicts[i]);
        cell.verdict = &all_verdicts.back();
        for (const std::string& fault : verdicts[i].faults) {
          ADD_FAILURE() << ColumnId(c) << ": " << fault;
          failed = true;
        }
        cell.result = failed ? "fail" : "pass";
      } else {
        cell.note = "not judged: the simulated PC cannot be wired as this machine (" + why + ")";
      }
      cells.push_back(cell);
    }
    pending.erase(pending.begin(), pending.begin() + long(shell.commands.size()));
    if (hung && !go_on) break;
  }
  WriteCells(c, machines, judged, cells);
  if (!judged) GTEST_SKIP() << ColumnId(c) << ": not judged: " << why;
}

INSTANTIATE_TEST_SUITE_P(Machines, FreedosPeer, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return TestName(ColumnId(param_info.param) + "_" +
                                           param_info.param.session->id);
                         });

// The shell's own limit: a program that never returns with interrupts on
// (SPIN.EXE, "sti; jmp $") is ended by the shell's INT 08h count, which
// says so and powers off; the host's limit is not needed, and the command
// before it is reported as usual.
class FreedosShell : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!boot::EmulatorInstalled(GetParam())) {
      GTEST_SKIP() << "the emulator for " << GetParam() << " is not installed";
    }
    std::string missing = freedos::MissingPieces(A20_FREEDOS_PIECES);
    if (!missing.empty()) GTEST_SKIP() << A20_FREEDOS_PIECES << " lacks " << missing;
  }
};

TEST_P(FreedosShell, EndsAProgramThatNeverReturnsAtItsOwnLimit) {
  freedos::Request request;
  request.machine = GetParam();
  request.pieces = A20_FREEDOS_PIECES;
  request.config_sys = "DOS=LOW\nDEVICE=A:\\HIMEMX.EXE\n";
  request.commands = {"TALMORE", "SPIN"};
  request.programs = {(fs::path(A20_PEER_DOS_DIR) / "TALMORE.EXE").string(), A20_SPIN};
  freedos::Result result = freedos::Run(request);
  ASSERT_TRUE(result.error.empty()) << result.error;
  const freedos::ShellRun& shell = result.shell;
  EXPECT_TRUE(shell.limit) << result.boot.stream;
  EXPECT_TRUE(shell.ended);
  EXPECT_FALSE(result.boot.stalled);
  EXPECT_TRUE(result.boot.finished);
  ASSERT_EQ(shell.commands.size(), 2u);
  EXPECT_TRUE(shell.commands[0].returned);
  EXPECT_EQ(shell.commands[0].stdout_bytes, "A20 Enabled: TRUE\r\n");
  EXPECT_TRUE(shell.commands[1].hung);
  std::printf("%s: the shell ended SPIN after %.2f s\n", GetParam(), result.boot.seconds);
}

INSTANTIATE_TEST_SUITE_P(Machines, FreedosShell, ::testing::Values("qemu-pc", "bochs"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           return TestName(param_info.param);
                         });

// A command that never returns is judged like any other: the simulated PC
// wired as the machine must end it with a machine fault, and a machine that
// returns where the simulated PC faults is as wrong as one that hangs where
// it returns. The real AT's screen gives the sentence.
TEST(FreedosJudge, HoldsAHangAgainstTheSimulatedPcsMachineFault) {
  const std::string qemu = kBoards[0].board;
  judge::Machines hangs_there;
  hangs_there.wired = "--xms=himemx --dos=freedos-high " + qemu;
  hangs_there.real = "--xms=himemx --dos=freedos-high --a20-gates=or --a20=on --port92-value=02";
  hangs_there.peer_title = "QEMU 7.2 pc with FreeDOS";
  judge::Machines returns_there = hangs_there;
  returns_there.wired = "--xms=himemx " + qemu;
  judge::Capture hung;
  hung.hung = true;
  judge::Capture returned;
  returned.stdout_bytes = "A20 Enabled: TRUE\r\n\r\nDisable A20\r\n\r\nA20 Enabled: FALSE\r\n";
  returned.exit_code = 0;
  const judge::Command talmore_d{"TALMORE", "D"};
  struct JudgeCase {
    const char* name;
    const judge::Machines* machines;
    judge::Capture peer;
    const char* fault;  // part of a fault expected; "" for none
  };
  const JudgeCase cases[] = {
      {"hangs where the simulated PC faults", &hangs_there, hung, ""},
      {"hangs where the simulated PC returns", &returns_there, hung, "never returns on the emulator"},
      {"returns where the simulated PC faults", &hangs_there, returned, "exit code 0"},
  };
  for (const JudgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<judge::Verdict> verdicts =
        judge::JudgeSession(*c.machines, {talmore_d}, {c.peer});
    ASSERT_EQ(verdicts.size(), 1u);
    if (*c.fault == '\0') {
      EXPECT_TRUE(verdicts[0].faults.empty()) << verdicts[0].faults.front();
    } else {
      std::string all;
      for (const std::string& fault : verdicts[0].faults) all += fault + "\n";
      EXPECT_NE(all.find(c.fault), std::string::npos) << all;
    }
  }
  // A real AT ORs the gates: the 8042's bit holds the line on, TALMORE D
  // returns there, and the sentence says so.
  std::vector<judge::Verdict> verdicts = judge::JudgeSession(hangs_there, {talmore_d}, {hung});
  EXPECT_EQ(verdicts[0].differs,
            "On a real AT (the 8042 and port 92h gates ORed), TALMORE D ends with exit code 0 "
            "where QEMU 7.2 pc with FreeDOS never returns.");
}

// The shell's stream: commands, their handles and states, the marks of its
// time limit and the host's.
TEST(FreedosStream, SplitsTheShellsStream) {
  const std::string e(1, '\x1B');
  const std::string nul(1, '\0');
  struct StreamCase {
    const char* name;
    std::string stream;
    bool stalled;
    bool started, ended;
    std::vector<freedos::CommandRun> commands;
  };
  auto ran = [](const char* line, int code, std::string out, std::string err, int on,
                int port92) {
    freedos::CommandRun run;
    run.line = line;
    run.returned = true;
    run.exit_code = code;
    run.stdout_bytes = out;
    run.stderr_bytes = err;
    run.line_on = on;
    run.port92 = port92;
    return run;
  };
  auto hung = [](const char* line) {
    freedos::CommandRun run;
    run.line = line;
    run.hung = true;
    return run;
  };
  const StreamCase cases[] = {
      {"two commands, BIOS noise before the start, an escaped ESC in the output",
       "SeaBIOS" + e + "S" + e + "BTALMORE" + e + "T\x01\x02" + e + "1A" + e + e + "B\r\n" + e +
           "2" + e + "X" + nul + e + "BA20SCAN /I" + e + "T" + nul + nul + e + "1x" + e + "2y" +
           e + "X\xC7" + e + "E",
       false, true, true,
       {ran("TALMORE", 0, "A\x1B" "B\r\n", "", 1, 2), ran("A20SCAN /I", 199, "x", "y", 0, 0)}},
      {"an ESC as port 92h's value comes doubled",
       e + "S" + e + "BT" + e + "T\x01" + e + e + e + "1" + e + "2" + e + "X" + nul + e + "E",
       false, true, true, {ran("T", 0, "", "", 1, 0x1B)}},
      {"the host ended a machine whose stream stood still: the last command hung",
       e + "S" + e + "BTALMORE" + e + "T\x01\x02" + e + "1a" + e + "2" + e + "X" + nul + e +
           "BTALMORE D",
       true, true, false, {ran("TALMORE", 0, "a", "", 1, 2), hung("TALMORE D")}},
      {"the shell's own time limit", e + "S" + e + "BKESTRIN d" + e + "H" + e + "E", false,
       true, true, {hung("KESTRIN d")}},
      {"a machine that stopped by itself mid-command did not hang",
       e + "S" + e + "BTALMORE", false, true, false, {[] {
         freedos::CommandRun run;
         run.line = "TALMORE";
         return run;
       }()}},
      {"no start mark", "garbage", true, false, false, {}},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    freedos::ShellRun run = freedos::DecodeStream(c.stream, c.stalled);
    EXPECT_EQ(run.started, c.started);
    EXPECT_EQ(run.ended, c.ended);
    ASSERT_EQ(run.commands.size(), c.commands.size());
    for (size_t i = 0; i < c.commands.size(); ++i) {
      const freedos::CommandRun &got = run.commands[i], &want = c.commands[i];
      EXPECT_EQ(got.line, want.line);
      EXPECT_EQ(got.returned, want.returned);
      EXPECT_EQ(got.hung, want.hung);
      EXPECT_EQ(got.exit_code, want.exit_code);
      EXPECT_EQ(got.stdout_bytes, want.stdout_bytes);
      EXPECT_EQ(got.stderr_bytes, want.stderr_bytes);
      EXPECT_EQ(got.line_on, want.line_on);
      EXPECT_EQ(got.port92, want.port92);
    }
  }
}

// The limit the host applies goes by the command running: none while the
// kernel boots or the shell copies a program's output, the command's own
// while it runs.
TEST(FreedosStream, TellsTheCommandRunning) {
  const std::string e(1, '\x1B');
  const std::string nul(1, '\0');
  struct LimitCase {
    std::string stream;
    std::string running;
    int limit;
  };
  const LimitCase cases[] = {
      {"", "", 0},
      {e + "S", "", 0},
      {e + "S" + e + "BTALMORE D", "TALMORE D", 30},
      {e + "S" + e + "BVARNOSK /R", "VARNOSK /R", 600},
      {e + "S" + e + "BVARNOSK" + e + "T\x01\x02" + e + "1out" + e + "2" + e + "X" + nul, "", 0},
      {e + "S" + e + "BVARNOSK" + e + "T\x01\x02" + e + "1" + e + "2" + e + "X" + nul + e +
           "BKESTRIN d",
       "KESTRIN d", 30},
      // An ESC and a "B" in a program's output, while the shell copies it,
      // are not a command beginning: VARNOSK is still the one running.
      {e + "S" + e + "BVARNOSK" + e + "T\x01\x02" + e + "1" + e + e + "BX", "VARNOSK", 600},
  };
  for (const LimitCase& c : cases) {
    std::string running = freedos::RunningCommand(c.stream);
    EXPECT_EQ(running, c.running);
    EXPECT_EQ(running.empty() ? 0 : freedos::DefaultLimit(running), c.limit) << running;
  }
}

}  // namespace
