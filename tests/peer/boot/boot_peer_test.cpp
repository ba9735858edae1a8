// The six programs on QEMU (SeaBIOS), Bochs and v86 (SeaBIOS), booted by the
// project's own loader with no DOS: the 8042, port 92h and A20 masking are
// the emulators' own, the XMS driver is the loader's small stand-in (it
// switches A20 through the 8042 or port 92h and answers the query from the
// memory wrap).
//
// Measured on these machines (QEMU 7.2 with -accel tcg, Bochs 2.7 with the
// Bochs BIOS, model pentium, v86 0.5.462 with Debian's SeaBIOS):
//   - QEMU and Bochs boot with A20 on, port 92h reading 02h, and leave the
//     8042 command byte at 61h; nothing waits in the keyboard buffer.
//   - QEMU: the 8042 output port and port 92h are two latches, and the line
//     follows the one written last; each reads back its own bit. After
//     TALMORE D the 8042 still reads CFh (A20 bit set) with the line off.
//     isapc has port 92h too, like pc and q35. isapc with i8042=off has
//     neither: QEMU's port 92h belongs to its 8042, so ports 60h, 64h and
//     92h read FFh, and the A20 line stays on as the machine starts.
//   - Bochs: one latch behind both; port 92h and the 8042 (D0h: 01h or 03h
//     here) both read the line.
//   - v86: no gate at all. The memory never wraps; port 92h (02h after
//     SeaBIOS) and the 8042 output port (00h at boot) are plain latches
//     that read back what was written. SeaBIOS's 2400h/2401h answer success.
//   - A real PC ORs the two gates: a gate the driver did not write holds the
//     line on.
//   - The BIOSes restart the tick count at midnight (1800B0h) and set the
//     midnight flag; QEMU's -rtc base cannot bring the tick there late in the
//     day, so the midnight rows preset 0040:006Ch.
//
// Every row is judged by one rule (tests/peer/judge): the emulator prints
// what the simulated PC wired as that emulator prints, and ends with the
// same exit code and the same A20 line and gate bits. Where the simulated
// PC wired as a real AT shows otherwise, the row's cell says so, in a
// sentence made from the two screens.
//
// Every row also writes its cell for the compatibility report
// (build/peers/parts/<machine>/<row>.jsonl, joined by the report).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "boards.h"
#include "boot_machine.h"
#include "cells.h"
#include "judge.h"

#ifndef A20_PEER_DOS_DIR
#error "A20_PEER_DOS_DIR must name the build's folder of DOS programs"
#endif
#ifndef A20_DOS_TEST_DIR
#error "A20_DOS_TEST_DIR must name the build's folder of DOS test programs"
#endif
#ifndef A20_BOOT_CELL_PARTS
#error "A20_BOOT_CELL_PARTS must name the folder of the rows' report cells"
#endif

namespace {

namespace fs = std::filesystem;

// A column of the report: the emulator's settings (machine, start state,
// driver) and the machine description that reproduces them on the
// simulated PC: its gate wiring and the start state as the loader sees it.
struct Column {
  const char* id;
  const char* machine;
  boot::A20Start a20;
  boot::XmsGate gate;
  const char* board;  // the simulated PC's wiring and start state
  const char* title;
};

// QEMU's and Bochs's boards: boards.h.
using boot::kBochsBoardOff;
using boot::kBochsBoardOn;
using boot::kQemuBoardOff;
using boot::kQemuBoardOn;
// SeaBIOS on v86 leaves port 92h at 02h; v86's 8042 output port starts at 00h.
const char kV86Bios[] =
    "--a20-gates=none --kbc-out=00 --port92-value=02 --bios-a20-status=port92";
const char kV86Off[] = "--a20-gates=none --a20=off --port92-value=00 --bios-a20-status=port92";
// QEMU's isapc with i8042=off: its port 92h is the 8042 device's, so both
// read FFh; the line stays as the machine starts it, on; SeaBIOS's 2402h
// reads port 92h.
const char kQemuNo8042[] =
    "--a20-gates=locked-on --kbc=absent --port92=absent --bios-a20-status=port92";

const Column kColumns[] = {
    {"qemu-pc", "qemu-pc", boot::A20Start::Bios, boot::XmsGate::Kbc, kQemuBoardOn,
     "QEMU 7.2 pc (SeaBIOS), A20 on at start"},
    {"qemu-pc-a20off", "qemu-pc", boot::A20Start::Off, boot::XmsGate::Kbc, kQemuBoardOff,
     "QEMU 7.2 pc (SeaBIOS), A20 off at start"},
    {"qemu-pc-xms92-a20off", "qemu-pc", boot::A20Start::Off, boot::XmsGate::Port92, kQemuBoardOff,
     "QEMU 7.2 pc (SeaBIOS), A20 off at start, XMS through port 92h"},
    {"qemu-isapc", "qemu-isapc", boot::A20Start::Bios, boot::XmsGate::Kbc, kQemuBoardOn,
     "QEMU 7.2 isapc (SeaBIOS), A20 on at start"},
    {"qemu-isapc-a20off", "qemu-isapc", boot::A20Start::Off, boot::XmsGate::Kbc, kQemuBoardOff,
     "QEMU 7.2 isapc (SeaBIOS), A20 off at start"},
    {"qemu-isapc-noi8042", "qemu-isapc-noi8042", boot::A20Start::Bios, boot::XmsGate::Kbc,
     kQemuNo8042, "QEMU 7.2 isapc,i8042=off (SeaBIOS), no 8042, no port 92h"},
    {"qemu-q35", "qemu-q35", boot::A20Start::Bios, boot::XmsGate::Kbc, kQemuBoardOn,
     "QEMU 7.2 q35 (SeaBIOS), A20 on at start"},
    {"qemu-q35-a20off", "qemu-q35", boot::A20Start::Off, boot::XmsGate::Kbc, kQemuBoardOff,
     "QEMU 7.2 q35 (SeaBIOS), A20 off at start"},
    {"bochs", "bochs", boot::A20Start::Bios, boot::XmsGate::Kbc, kBochsBoardOn,
     "Bochs 2.7 (Bochs BIOS), A20 on at start"},
    {"bochs-a20off", "bochs", boot::A20Start::Off, boot::XmsGate::Kbc, kBochsBoardOff,
     "Bochs 2.7 (Bochs BIOS), A20 off at start"},
    {"bochs-xms92-a20off", "bochs", boot::A20Start::Off, boot::XmsGate::Port92, kBochsBoardOff,
     "Bochs 2.7 (Bochs BIOS), A20 off at start, XMS through port 92h"},
    {"v86", "v86", boot::A20Start::Bios, boot::XmsGate::Kbc, kV86Bios,
     "v86 0.5.462 (SeaBIOS), A20 as the BIOS left it"},
    {"v86-a20off", "v86", boot::A20Start::Off, boot::XmsGate::Kbc, kV86Off,
     "v86 0.5.462 (SeaBIOS), both gates cleared at start"},
};

// The loader's stand-in driver: XMS 3.00, revision 1.0, no HMA.
std::string DriverOptions(const Column& column) {
  return std::string("--xms-version=0300 --xms-revision=0100 --hma=absent") +
         (column.gate == boot::XmsGate::Port92 ? " --xms-gate=port92" : " --xms-gate=kbc");
}

bool IsIsaPc(const Column& column) { return std::string(column.machine) == "qemu-isapc"; }

// The machine without an 8042 runs the programs that answer there: TALMORE,
// KESTRIN and A20SCAN.
bool WithoutKbc(const Column& column) {
  return std::string(column.machine) == "qemu-isapc-noi8042";
}

// The row for the judge: the simulated PC wired as the emulator, and the
// same machine as a real AT (the gates ORed; on isapc an ISA-bus AT, which
// has no port 92h).
judge::Row JudgeRow(const Column& column, const std::string& program, const std::string& args,
                    const std::string& more = "") {
  judge::Row row;
  row.program = program;
  row.args = args;
  row.wired = DriverOptions(column) + " " + column.board + more;
  std::string board = column.board;
  board = std::regex_replace(board, std::regex("--a20-gates=[a-z-]+"), "--a20-gates=or");
  row.real = DriverOptions(column) + " " + board + more;
  if (IsIsaPc(column)) {
    row.real += " --port92=absent";
    row.real_title = "an ISA-bus AT (no port 92h: it reads FFh)";
  }
  if (WithoutKbc(column)) {
    row.real_title = "a board without 8042 and port 92h, its A20 gate inputs low";
  }
  row.peer_title = column.title;
  row.peer_title = row.peer_title.substr(0, row.peer_title.find(','));
  return row;
}

struct Row {
  const char* program;
  const char* args;
  bool uses_xms;
};

const Row kRows[] = {
    {"TALMORE", "", false},       {"TALMORE", "E", false},       {"TALMORE", "D", false},
    {"KESTRIN", "", false},       {"KESTRIN", "e", false},       {"KESTRIN", "d", false},
    {"DORVANT", "", true},        {"DORVANT", "E", true},        {"DORVANT", "D", true},
    {"DORVANT", "E /AT /PS2", true}, {"BELMIRO", "/AT /PS2", true}, {"VARNOSK", "", true},
    {"VARNOSK", "/R", true},      {"A20SCAN", "", true},         {"A20SCAN", "/I", true},
};

// Whether the program runs 8042 command sequences (KESTRIN, A20SCAN's
// sources and methods, the /AT source): they leave the command byte at 47h,
// where the BIOS left 61h.
bool RunsKbcSequences(const std::string& program, const std::string& args) {
  return program == "KESTRIN" || program == "A20SCAN" || args.find("/AT") != std::string::npos;
}

// A run that starts a few ticks before midnight: the BIOS restarts the count
// during the program's wait, which must still end after 55 ticks.
struct MidnightRow {
  const char* column;
  const char* program;
  uint32_t ticks_before_midnight;
};

constexpr uint32_t kTicksPerDay = 0x1800B0;

void PrintTo(const MidnightRow& row, std::ostream* os) {
  *os << row.column << ": " << row.program << ", " << row.ticks_before_midnight
      << " ticks before midnight";
}

const MidnightRow kMidnightRows[] = {
    {"qemu-pc", "BELMIRO", 30},
    {"qemu-pc", "VARNOSK", 20},
    {"bochs", "BELMIRO", 30},
    {"bochs", "VARNOSK", 20},
    {"v86", "BELMIRO", 30},
};

// ---------------------------------------------------------------------------
// Cells of the compatibility report
// ---------------------------------------------------------------------------
struct Cell {
  std::string machine, title, program, args, session, differs;
  boot::Result run;
  int crashes = 0;
  std::string result;  // pass, fail, crash
  std::string emulator;       // the emulator and board, for the report's summary
  judge::Row row;             // the descriptions the row was judged by
  std::string real_stdout;    // what the simulated PC wired as a real AT printed
  bool judged = false;
};

// One file per row, named so that the rows keep their table order when the
// report joins a column's files into its .jsonl.
void WriteCell(const Cell& cell, const std::string& row_key) {
  fs::path dir = fs::path(A20_BOOT_CELL_PARTS) / cell.machine;
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  using judge::Json;
  auto number = [](int n) {
    Json value;
    value.kind = Json::Number;
    value.number = n;
    return value;
  };
  const boot::Result& run = cell.run;
  Json out;
  out.kind = Json::Object;
  out.Set("machine", Json::Of(cell.machine));
  out.Set("title", Json::Of(cell.title));
  out.Set("emulator", Json::Of(cell.emulator));
  out.Set("driver", Json::Of("no DOS: the boot loader's driver"));
  out.Set("program", Json::Of(cell.program));
  out.Set("args", Json::Of(cell.args));
  out.Set("session", Json::Of(cell.session));
  out.Set("stdout", run.ran ? Json::Of(run.stdout_bytes) : Json::OfNull());
  out.Set("stderr", run.ran ? Json::Of(run.stderr_bytes) : Json::OfNull());
  out.Set("exitCode", run.ran ? number(run.exit_code) : Json::OfNull());
  out.Set("crashes", number(cell.crashes));
  out.Set("differs", Json::Of(cell.differs));
  out.Set("result", Json::Of(cell.result));
  out.Set("wired", Json::Of(cell.row.wired));
  out.Set("real", Json::Of(cell.row.real));
  out.Set("realTitle", Json::Of(cell.row.real_title));
  out.Set("realStdout", cell.judged ? Json::Of(cell.real_stdout) : Json::OfNull());
  Json end;
  if (run.ran && run.end.valid) {
    end.kind = Json::Object;
    end.Set("line", number(run.end.line_on ? 1 : 0));
    end.Set("port92", number(run.end.port92));
    end.Set("kbcOut", number(run.end.kbc_output));
    end.Set("kbcCommand", number(run.end.kbc_command));
    end.Set("keys", number(run.end.keys));
  }
  out.Set("end", end);
  std::ofstream file(dir / (row_key + ".jsonl"), std::ios::binary);
  file << judge::WriteJson(out) << "\n";
}

// ---------------------------------------------------------------------------
// Running and judging a row
// ---------------------------------------------------------------------------
std::string ProgramPath(const std::string& program) {
  return (fs::path(A20_PEER_DOS_DIR) / (program + ".EXE")).string();
}

// A machine that stops before the loader's end mark has crashed (or hung):
// not the program's result. Such a run is tried once more and counted.
boot::Result RunCountingCrashes(const boot::Request& request, int* crashes) {
  boot::Result result = boot::Run(request);
  if (!result.ran && result.error.find("the loader stopped") == std::string::npos) {
    ++*crashes;
    result = boot::Run(request);
  }
  return result;
}

struct Case {
  const Column* column;
  const Row* row;
  size_t row_index;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.column->id << ": " << c.row->program << " " << c.row->args;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Column& column : kColumns) {
    for (size_t i = 0; i < std::size(kRows); ++i) {
      const Row& row = kRows[i];
      // Port 92h as the driver's gate only matters to the programs that call it.
      if (column.gate == boot::XmsGate::Port92 && !row.uses_xms) continue;
      std::string program = row.program;
      if (WithoutKbc(column) && program != "TALMORE" && program != "KESTRIN" &&
          program != "A20SCAN") {
        continue;
      }
      cases.push_back({&column, &row, i});
    }
  }
  return cases;
}

std::string TestName(const std::string& text) {
  std::string name;
  for (char c : text) name += std::isalnum(uint8_t(c)) ? c : '_';
  return name;
}

class BootPeer : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!boot::EmulatorInstalled(GetParam().column->machine)) {
      GTEST_SKIP() << "the emulator for " << GetParam().column->machine << " is not installed";
    }
  }
};

// The loader's capture for the judge: what the program wrote, its exit code
// and the machine at the end by the loader's end line.
judge::Capture CaptureOf(const boot::Result& result) {
  judge::Capture capture;
  capture.stdout_bytes = result.stdout_bytes;
  capture.stderr_bytes = result.stderr_bytes;
  capture.exit_code = result.exit_code;
  if (result.end.valid) {
    capture.line_on = result.end.line_on ? 1 : 0;
    capture.port92_bit = (result.end.port92 >> 1) & 1;
    capture.kbc_bit = (result.end.kbc_output >> 1) & 1;
  }
  return capture;
}

// Runs a row, judges it and records its cell with the verdict; `more` runs
// checks of its own on the loader's result.
template <typename More>
void RunRow(const Column& column, const judge::Row& row, const std::string& session,
            const boot::Request& request, const std::string& key, More more) {
  Cell cell;
  cell.machine = column.id;
  cell.title = column.title;
  cell.program = row.program;
  cell.args = row.args;
  cell.session = session;
  cell.emulator = boot::FindMachine(column.machine)->title;
  cell.row = row;
  cell.run = RunCountingCrashes(request, &cell.crashes);
  const boot::Result& result = cell.run;
  if (!result.ran) {
    ADD_FAILURE() << result.error;
  } else {
    judge::Verdict verdict = judge::Judge(row, CaptureOf(result));
    for (const std::string& fault : verdict.faults) ADD_FAILURE() << fault;
    cell.differs = verdict.differs;
    cell.real_stdout = verdict.real.stdout_bytes;
    cell.judged = true;
    // The machine as the program left it: no key in the BIOS buffer (these
    // 8042s raise no IRQ 1 under command byte 74h), the command byte 47h
    // after an 8042 sequence and the BIOS's 61h otherwise; without an 8042
    // the loader's read of it gives FFh.
    EXPECT_TRUE(result.start.valid && result.end.valid) << result.loader_text;
    EXPECT_EQ(result.end.keys, 0);
    int command_byte = RunsKbcSequences(row.program, row.args) ? 0x47 : 0x61;
    if (WithoutKbc(column)) command_byte = 0xFF;
    EXPECT_EQ(result.end.kbc_command, command_byte);
    more(result);
  }
  cell.result = !cell.run.ran && cell.crashes > 0 ? "crash"
                : ::testing::Test::HasFailure()   ? "fail"
                                                  : "pass";
  WriteCell(cell, key);
}

TEST_P(BootPeer, ShowsWhatTheSimulatedPcWiredAsItShows) {
  const Column& column = *GetParam().column;
  const Row& row = *GetParam().row;
  SCOPED_TRACE(std::string(column.id) + ": " + row.program + " " + row.args);
  ASSERT_TRUE(fs::is_regular_file(ProgramPath(row.program)))
      << row.program << ".EXE not built in " << A20_PEER_DOS_DIR;
  boot::Request request;
  request.machine = column.machine;
  request.program = ProgramPath(row.program);
  request.tail = boot::TailOf(row.args);
  request.a20 = column.a20;
  request.xms = column.gate;
  char key[8];
  std::snprintf(key, sizeof key, "%02zu", GetParam().row_index);
  RunRow(column, JudgeRow(column, row.program, row.args), "", request, key,
         [](const boot::Result&) {});
}

INSTANTIATE_TEST_SUITE_P(Machines, BootPeer, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return TestName(std::string(param_info.param.column->id) + "_" +
                                           param_info.param.row->program + "_" +
                                           param_info.param.row->args);
                         });

class BootMidnight : public ::testing::TestWithParam<MidnightRow> {
 protected:
  void SetUp() override {
    const Column* column = nullptr;
    for (const Column& c : kColumns) {
      if (std::string(c.id) == GetParam().column) column = &c;
    }
    ASSERT_NE(column, nullptr);
    column_ = column;
    if (!boot::EmulatorInstalled(column->machine)) {
      GTEST_SKIP() << "the emulator for " << column->machine << " is not installed";
    }
  }
  const Column* column_ = nullptr;
};

TEST_P(BootMidnight, WaitsEndAcrossMidnight) {
  const Column& column = *column_;
  const MidnightRow& row = GetParam();
  boot::Request request;
  request.machine = column.machine;
  request.program = ProgramPath(row.program);
  request.a20 = column.a20;
  request.xms = column.gate;
  request.preset_tick = true;
  request.tick = kTicksPerDay - row.ticks_before_midnight;
  std::string session = "midnight: the BIOS tick count preset " +
                        std::to_string(row.ticks_before_midnight) + " ticks before it";
  judge::Row judged = JudgeRow(column, row.program, "",
                               " --start-tick=" + std::to_string(request.tick));
  RunRow(column, judged, session, request, std::string("midnight-") + row.program,
         [&](const boot::Result& result) {
           if (!result.start.valid || !result.end.valid) return;
           EXPECT_GE(result.start.tick, kTicksPerDay - row.ticks_before_midnight);
           // The BIOS restarted the count and set its flag while the program waited.
           EXPECT_LT(result.end.tick, 200u);
           EXPECT_NE(result.end.midnight, 0);
         });
}

INSTANTIATE_TEST_SUITE_P(Machines, BootMidnight, ::testing::ValuesIn(kMidnightRows),
                         [](const ::testing::TestParamInfo<MidnightRow>& param_info) {
                           return TestName(std::string(param_info.param.column) + "_" +
                                           param_info.param.program);
                         });

// A20SCAN from the state TALMORE D followed by KESTRIN E leaves: port 92h
// clear and the 8042's bit set by the last write. On QEMU, where the last
// write sets the line, each way back must end with the 8042's write.
struct KbcLastRow {
  const char* column;
  const char* board;  // the simulated PC wired as the emulator, in that state
};

const char kQemuKbcLast[] =
    "--a20-gates=last-write --a20=on --port92-value=00 --bios-a20-status=port92";

const KbcLastRow kKbcLastRows[] = {
    {"qemu-pc", kQemuKbcLast},
    {"qemu-isapc", kQemuKbcLast},
    {"qemu-q35", kQemuKbcLast},
    {"bochs", kBochsBoardOn},  // one latch: port 92h reads the line back
};

void PrintTo(const KbcLastRow& row, std::ostream* os) { *os << row.column << ": A20SCAN"; }

class BootKbcLast : public ::testing::TestWithParam<KbcLastRow> {};

TEST_P(BootKbcLast, A20ScanEndsAsItStarted) {
  const Column* found = nullptr;
  for (const Column& c : kColumns) {
    if (std::string(c.id) == GetParam().column) found = &c;
  }
  ASSERT_NE(found, nullptr);
  if (!boot::EmulatorInstalled(found->machine)) {
    GTEST_SKIP() << "the emulator for " << found->machine << " is not installed";
  }
  Column column = *found;
  column.board = GetParam().board;
  boot::Request request;
  request.machine = column.machine;
  request.program = ProgramPath("A20SCAN");
  request.a20 = boot::A20Start::KbcLast;
  request.xms = column.gate;
  // A real AT's 2402h answers the line, not port 92h's bit as SeaBIOS does:
  // with port 92h clear the two differ here.
  judge::Row judged = JudgeRow(column, "A20SCAN", "");
  judged.real = std::regex_replace(judged.real, std::regex(" --bios-a20-status=port92"), "");
  RunRow(column, judged,
         "port 92h cleared, then the 8042 set at start (TALMORE D, then KESTRIN E)", request,
         "kbc-last-A20SCAN", [](const boot::Result& result) {
           if (!result.start.valid || !result.end.valid) return;
           EXPECT_TRUE(result.end.line_on);
           EXPECT_EQ(result.end.port92 & 0x02, result.start.port92 & 0x02);
           EXPECT_NE(result.stdout_bytes.find("A20 is Enabled again, as on entry."),
                     std::string::npos);
         });
}

INSTANTIATE_TEST_SUITE_P(Machines, BootKbcLast, ::testing::ValuesIn(kKbcLastRows),
                         [](const ::testing::TestParamInfo<KbcLastRow>& param_info) {
                           return TestName(param_info.param.column);
                         });

// The loader as DOS: the project's two test programs of the DOS build, which
// DOSBox also runs. STARTCHK shows the start-up (the processor check
// passed, BSS cleared, the small model's DS = ES = SS set up, the command
// tail as typed); GATETEST checks the call gates at register level
// on the emulator's processor, through INT 21h 25h/35h/30h and a vector of
// its own.
class BootLoader : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!boot::EmulatorInstalled(GetParam())) {
      GTEST_SKIP() << "the emulator for " << GetParam() << " is not installed";
    }
  }
};

TEST_P(BootLoader, StartsTheTestProgramsAsDosDoes) {
  struct TestProgram {
    const char* name;
    const char* expected;  // exact output; empty: a GATETEST summary line
  };
  const TestProgram programs[] = {
      {"STARTCHK", "BSS zero\r\nsmall model\r\ntail  Tail  check\r\n"},
      {"GATETEST", ""},
  };
  for (const TestProgram& program : programs) {
    SCOPED_TRACE(program.name);
    boot::Request request;
    request.machine = GetParam();
    request.program = (fs::path(A20_DOS_TEST_DIR) / (std::string(program.name) + ".EXE")).string();
    request.tail = " Tail  check";
    ASSERT_TRUE(fs::is_regular_file(request.program)) << request.program;
    boot::Result result = boot::Run(request);
    ASSERT_TRUE(result.ran) << result.error;
    if (*program.expected != '\0') {
      EXPECT_EQ(result.exit_code, 0) << result.stdout_bytes;
      EXPECT_EQ(result.stdout_bytes, program.expected);
    } else if (std::string(GetParam()) == "v86") {
      // v86 has no A20 gate: the one case that reads memory with the line
      // switched off finds no wrap, and every other case passes.
      EXPECT_EQ(result.exit_code, 1) << result.stdout_bytes;
      EXPECT_TRUE(std::regex_search(
          result.stdout_bytes,
          std::regex("(^|\n)FAIL ReadMemory A20: A20 off: FFFF:0010 is 0000:0000[^\n]*\n"
                     "[1-9][0-9]* passed, 1 failed\r\n$")))
          << result.stdout_bytes;
    } else {
      EXPECT_EQ(result.exit_code, 0) << result.stdout_bytes;
      EXPECT_TRUE(std::regex_search(result.stdout_bytes,
                                    std::regex("(^|\n)[1-9][0-9]* passed, 0 failed\r\n$")))
          << result.stdout_bytes;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, BootLoader,
                         ::testing::Values("qemu-pc", "qemu-isapc", "qemu-q35", "bochs", "v86"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           return TestName(param_info.param);
                         });

// The loader's stream: handles, its own text, the escape, the end marks.
TEST(BootStream, SplitsTheDebugPortStream) {
  struct StreamCase {
    const char* name;
    std::string stream;
    bool ran;
    int exit_code;
    std::string out, err;
  };
  const std::string e(1, '\x1B');
  const StreamCase cases[] = {
      {"BIOS noise before the start mark is not the program's",
       "SeaBIOS" + e + "S" + e + "1hi\r\n" + e + "X" + std::string(1, '\0') + e + "E", true, 0,
       "hi\r\n", ""},
      {"both handles, an escaped ESC, exit code 200",
       e + "S" + e + "1a" + e + e + "b" + e + "2c" + e + "1d" + e + "X\xC8" + e + "E", true,
       200, "a" + e + "bd", "c"},
      {"no end mark: the machine stopped", e + "S" + e + "1a", false, -1, "a", ""},
      {"the loader stopped the run", e + "S" + e + "Lno" + e + "F" + e + "E", false, -1, "", ""},
      {"no start mark", "garbage", false, -1, "", ""},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    boot::Result result;
    boot::DecodeStream(c.stream, &result);
    EXPECT_EQ(result.ran, c.ran) << result.error;
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.stdout_bytes, c.out);
    EXPECT_EQ(result.stderr_bytes, c.err);
    EXPECT_EQ(result.error.empty(), c.ran);
  }
}

}  // namespace
