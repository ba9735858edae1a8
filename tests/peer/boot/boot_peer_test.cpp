// The six programs on QEMU (SeaBIOS) and Bochs, booted by the project's own
// loader with no DOS: the 8042, port 92h and A20 masking are the emulators'
// own, the XMS driver is the loader's small stand-in (it switches A20 through
// the 8042 or port 92h and answers the query from the memory wrap).
//
// Measured on these machines (QEMU 7.2 with -accel tcg, Bochs 2.7 with the
// Bochs BIOS, model pentium):
//   - Both BIOSes boot with A20 on, port 92h reading 02h, and leave the 8042
//     command byte at 61h; nothing waits in the keyboard buffer.
//   - QEMU: the 8042 output port and port 92h are two latches, and the line
//     follows the one written last; each reads back its own bit. After
//     TALMORE D the 8042 still reads CFh (A20 bit set) with the line off.
//     isapc has port 92h too, like pc and q35.
//   - Bochs: one latch behind both; port 92h and the 8042 (D0h: 01h or 03h
//     here) both read the line.
//   - A real PC ORs the two gates: a gate the driver did not write holds the
//     line on. Where that changes what a program shows, the row says so.
//   - Both BIOSes restart the tick count at midnight (1800B0h) and set the
//     midnight flag; QEMU's -rtc base cannot bring the tick there late in the
//     day, so the midnight rows preset 0040:006Ch.
//
// Each row's sentence on how the machine differs from a real PC is checked
// against the project's own model of one (a20sim-run, gates ORed): the
// output equals the model's exactly where the row has no sentence. The model
// wired as the emulator (--a20-gates=last-write for QEMU, one-latch for
// Bochs) shows what the emulator showed on every row.
//
// Every row also writes its cell for the compatibility report
// (build/peers/cells/<machine>.jsonl, gathered after the rows ran).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "boot_machine.h"

#ifndef A20_PEER_DOS_DIR
#error "A20_PEER_DOS_DIR must name the build's folder of DOS programs"
#endif
#ifndef A20_DOS_TEST_DIR
#error "A20_DOS_TEST_DIR must name the build's folder of DOS test programs"
#endif
#ifndef A20_SIM_RUN
#error "A20_SIM_RUN must name a20sim-run"
#endif
#ifndef A20_BOOT_CELL_PARTS
#error "A20_BOOT_CELL_PARTS must name the folder of the rows' report cells"
#endif

namespace {

namespace fs = std::filesystem;

// How the machine's A20 gates behave.
enum class Latches {
  Separate,  // QEMU: the 8042 and port 92h each keep their own bit; the line follows the last write
  Shared,    // Bochs: one latch, both read it
};

// A column of the report: a machine with a start state and a driver.
struct Column {
  const char* id;
  const char* machine;
  boot::A20Start a20;
  boot::XmsGate gate;
  Latches latches;
  const char* title;
};

const Column kColumns[] = {
    {"qemu-pc", "qemu-pc", boot::A20Start::Bios, boot::XmsGate::Kbc, Latches::Separate,
     "QEMU 7.2 pc (SeaBIOS), A20 on at start"},
    {"qemu-pc-a20off", "qemu-pc", boot::A20Start::Off, boot::XmsGate::Kbc, Latches::Separate,
     "QEMU 7.2 pc (SeaBIOS), A20 off at start"},
    {"qemu-pc-xms92-a20off", "qemu-pc", boot::A20Start::Off, boot::XmsGate::Port92,
     Latches::Separate, "QEMU 7.2 pc (SeaBIOS), A20 off at start, XMS through port 92h"},
    {"qemu-isapc", "qemu-isapc", boot::A20Start::Bios, boot::XmsGate::Kbc, Latches::Separate,
     "QEMU 7.2 isapc (SeaBIOS), A20 on at start"},
    {"qemu-isapc-a20off", "qemu-isapc", boot::A20Start::Off, boot::XmsGate::Kbc,
     Latches::Separate, "QEMU 7.2 isapc (SeaBIOS), A20 off at start"},
    {"qemu-q35", "qemu-q35", boot::A20Start::Bios, boot::XmsGate::Kbc, Latches::Separate,
     "QEMU 7.2 q35 (SeaBIOS), A20 on at start"},
    {"qemu-q35-a20off", "qemu-q35", boot::A20Start::Off, boot::XmsGate::Kbc, Latches::Separate,
     "QEMU 7.2 q35 (SeaBIOS), A20 off at start"},
    {"bochs", "bochs", boot::A20Start::Bios, boot::XmsGate::Kbc, Latches::Shared,
     "Bochs 2.7 (Bochs BIOS), A20 on at start"},
    {"bochs-a20off", "bochs", boot::A20Start::Off, boot::XmsGate::Kbc, Latches::Shared,
     "Bochs 2.7 (Bochs BIOS), A20 off at start"},
    {"bochs-xms92-a20off", "bochs", boot::A20Start::Off, boot::XmsGate::Port92, Latches::Shared,
     "Bochs 2.7 (Bochs BIOS), A20 off at start, XMS through port 92h"},
};

// The four sources a panel shows.
struct Sources {
  bool xms, real, at, ps2;
};

bool StartsOn(const Column& column) { return column.a20 != boot::A20Start::Off; }

// The sources after the driver switched the line to `on` through its gate.
// Both gates start equal, so the one the driver did not write still holds the
// start state; on QEMU it reads back as such, on Bochs it reads the line.
Sources AfterDriver(const Column& column, bool on) {
  bool start = StartsOn(column);
  bool shared = column.latches == Latches::Shared;
  bool kbc_written = column.gate == boot::XmsGate::Kbc;
  return {on, on, kbc_written || shared ? on : start, !kbc_written || shared ? on : start};
}

Sources AtStart(const Column& column) {
  bool on = StartsOn(column);
  return {on, on, on, on};
}

// ---------------------------------------------------------------------------
// The programs' text
// ---------------------------------------------------------------------------
const char kCrLf[] = "\r\n";

std::string Word(bool on) { return on ? "Enabled" : "Disabled"; }
std::string Bool(bool on) { return on ? "TRUE" : "FALSE"; }

std::string DriverReport() {
  return "XMS Version: 03.00h (3.0)\r\nDriver Version: 1.0 (01.00h)\r\nHMA: Absent\r\n";
}

std::string DorvantPanel(Sources s, bool at_ps2) {
  std::string text = "A20 Status:\r\n  --> XMS:  " + Word(s.xms) + kCrLf +
                     "  --> Real: " + Word(s.real) + kCrLf;
  if (at_ps2) {
    text += "  --> AT:   " + Word(s.at) + kCrLf + "  --> PS/2: " + Word(s.ps2) + kCrLf;
  }
  return text;
}

std::string BelmiroPanel(Sources s, bool at_ps2) {
  std::string text = "  --> XMS A20 Line:  " + Word(s.xms) + kCrLf +
                     "  --> Real A20 Line: " + Word(s.real) + kCrLf;
  if (at_ps2) {
    text += "  --> AT A20 Line:   " + Word(s.at) + kCrLf + "  --> PS/2 A20 Line: " +
            Word(s.ps2) + kCrLf;
  }
  return text;
}

std::string BelmiroTest(const char* label, Sources s, bool at_ps2) {
  return std::string(label) + "Success\r\n" + BelmiroPanel(s, at_ps2) +
         "3 Seconds Wait...\r\n" + BelmiroPanel(s, at_ps2);
}

std::string TalmoreStatus(bool on) { return "A20 Enabled: " + Bool(on) + kCrLf; }

// What a row must show on a column: the exact standard output after the
// driver's address line (XMS programs) or the whole of it, the line state at
// the end, and the sentence for the report where a real PC shows otherwise.
struct Expected {
  bool address_line = false;
  std::string stdout_rest;
  bool varnosk = false;  // VARNOSK: counts and seconds checked by form
  bool line_at_end = false;
  bool kbc_sequences = false;  // the program ran 8042 sequences: command byte 47h after
  bool gates_as_at_start = false;  // both gates read back at the end as they did at the start
  int exit_code = 0;
  std::string differs;
};

const char kOrNote[] =
    "A real PC ORs the 8042 and port 92h gates: disabling through the 8042 leaves the line on "
    "while port 92h holds it, and the driver answers 94h; ";

Expected Talmore(const Column& c, const std::string& args) {
  Expected e;
  bool start = StartsOn(c);
  e.stdout_rest = TalmoreStatus(start);
  e.line_at_end = start;
  char letter = args.empty() ? '\0' : char(std::toupper(uint8_t(args[0])));
  if (letter == 'E') {
    e.stdout_rest += "\r\nEnable A20\r\n\r\n" + TalmoreStatus(true);
    e.line_at_end = true;
  } else if (letter == 'D') {
    e.stdout_rest += "\r\nDisable A20\r\n\r\n" + TalmoreStatus(false);
    e.line_at_end = false;
  }
  return e;
}

Expected Kestrin(const Column& c, const std::string& args) {
  Expected e;
  bool start = StartsOn(c);
  e.stdout_rest = TalmoreStatus(start);
  e.line_at_end = start;
  e.kbc_sequences = true;
  if (args == "e" || args == "E") {
    e.stdout_rest += "Enabling Keyboard Controller A20 Line\r\n" + TalmoreStatus(true) +
                     TalmoreStatus(true);
    e.line_at_end = true;
  } else if (args == "d" || args == "D") {
    e.stdout_rest += "Disabling Keyboard Controller A20 Line\r\n" + TalmoreStatus(false) +
                     TalmoreStatus(false);
    // The line follows the 8042's write; on a real PC port 92h would still
    // hold it on, which KESTRIN does not show.
    e.line_at_end = false;
  }
  return e;
}

Expected Dorvant(const Column& c, const std::string& args) {
  Expected e;
  e.address_line = true;
  bool at_ps2 = args.find("/AT") != std::string::npos;
  e.kbc_sequences = at_ps2;
  e.stdout_rest = DriverReport() + kCrLf + DorvantPanel(AtStart(c), at_ps2);
  e.line_at_end = StartsOn(c);
  char letter = args.empty() ? '\0' : args[0];
  if (letter == 'E' || letter == 'D') {
    bool on = letter == 'E';
    Sources after = AfterDriver(c, on);
    e.stdout_rest += std::string(on ? "\r\nEnable A20\r\n" : "\r\nDisable A20\r\n") + kCrLf +
                     DorvantPanel(after, at_ps2) + DorvantPanel(after, at_ps2);
    e.line_at_end = on;
    if (!on && StartsOn(c)) {
      e.differs = std::string(kOrNote) + "DORVANT would end with \"XMSA20Disable Error: 94h\".";
    }
    if (on && !StartsOn(c) && at_ps2 && c.latches == Latches::Shared) {
      e.differs = "Bochs has one latch behind the 8042 and port 92h: a switch through either "
                  "shows on both, where a real PC's other gate keeps its own bit.";
    }
  }
  return e;
}

Expected Belmiro(const Column& c, const std::string& args) {
  Expected e;
  e.address_line = true;
  bool at_ps2 = args.find("/AT") != std::string::npos;
  e.kbc_sequences = at_ps2;
  bool start = StartsOn(c);
  e.stdout_rest = DriverReport() + "On Enter\r\n" + BelmiroPanel(AtStart(c), at_ps2);
  if (start) {
    e.stdout_rest += BelmiroTest("Local Disabling: ", AfterDriver(c, false), at_ps2) +
                     BelmiroTest("Local Enabling: ", AfterDriver(c, true), at_ps2);
    e.differs = std::string(kOrNote) + "BELMIRO would show \"Local Disabling: Error: 94h\".";
  } else {
    e.stdout_rest += BelmiroTest("Local Enabling: ", AfterDriver(c, true), at_ps2) +
                     BelmiroTest("Local Disabling: ", AfterDriver(c, false), at_ps2);
    if (at_ps2 && c.latches == Latches::Shared) {
      e.differs = "Bochs has one latch behind the 8042 and port 92h: a switch through either "
                  "shows on both, where a real PC's other gate keeps its own bit.";
    }
  }
  e.line_at_end = start;
  return e;
}

Expected Varnosk(const Column& c, const std::string& args) {
  Expected e;
  e.address_line = true;
  e.varnosk = true;
  bool reverse = args == "/R";
  bool start = StartsOn(c);
  std::string order, warnings;
  if (!reverse) {
    order = "Direct Order Execution (Enable then Disable)\r\n";
    if (start) {
      warnings =
          "Warning: XMS A20 Line Enabled on enter\r\nWarning: Real A20 Line Enabled on enter\r\n";
    }
  } else {
    order = "Reverse Order Execution (Disable then Enable)\r\n";
    if (!start) {
      warnings = "Warning: XMS A20 Line Disabled on enter\r\n"
                 "Warning: Real A20 Line Disabled on enter\r\n";
    }
  }
  if (start) {
    e.differs = std::string(kOrNote) + "VARNOSK would end with \"XMSA20Disable Error: 94h\".";
  }
  // COUNT stands for "N in S seconds", checked by form below.
  e.stdout_rest = DriverReport() + "\r\nQuery A20 Line Status Measurement\r\nCOUNT\r\n\r\n" +
                  order + warnings + "Change A20 Line Measurement\r\nCOUNT\r\n";
  e.line_at_end = reverse;
  return e;
}

// A20SCAN: every method switches the line away from the start state and back
// through the emulator's own gates and BIOS, and the screen is the same on
// QEMU and Bochs. Both gates start equal, so the sources agree; the BIOS
// (SeaBIOS, the Bochs BIOS) answers 2402h and 2403h. Exit code 192 + the
// mask of the methods that work (all four here); /I only shows the sources.
std::string ScanSources(bool on) {
  std::string w = Word(on);
  return "\r\nA20 sources on entry:\r\n"
         "  XMS driver (07h):   " + w + "\r\n"
         "  Memory wrap (Real): " + w + "\r\n"
         "  8042 (AT):          " + w + "\r\n"
         "  Port 92h (PS/2):    " + w + "\r\n"
         "  BIOS (2402h):       " + w + "\r\n"
         "  BIOS gates (2403h): 8042, port 92h\r\n";
}

Expected A20scan(const Column& c, const std::string& args) {
  Expected e;
  e.address_line = true;
  e.kbc_sequences = true;  // the AT source reads the 8042's output port
  e.gates_as_at_start = true;
  bool start = StartsOn(c);
  e.line_at_end = start;
  e.stdout_rest = DriverReport() + ScanSources(start);
  if (args == "/I") return e;
  std::string works = start ? "works (off: 1 test, on: 1 test)\r\n"
                            : "works (on: 1 test, off: 1 test)\r\n";
  e.stdout_rest += std::string("\r\nMethods, each switched to ") + Word(!start) +
                   " and back:\r\n"
                   "  BIOS (2401h/2400h): " + works +
                   "  8042 (D1h):         " + works +
                   "  Port 92h (bit 1):   " + works +
                   "  XMS (05h/06h):      " + works +
                   "\r\nA20 is " + Word(start) + " again, as on entry.\r\n"
                   "The BIOS, 8042 and port 92h tests went behind the XMS driver's back:\r\n"
                   "its own A20 count is untouched by them.\r\n";
  e.exit_code = 192 + 1 + 2 + 4 + 8;
  if (start) {
    e.differs = "A real PC ORs the 8042 and port 92h gates: with both set at entry, switching "
                "one of them (or the BIOS or the driver through one) off leaves the line on, so "
                "A20SCAN would show every method \"no effect\" and exit with 192.";
  }
  return e;
}

// QEMU's isapc is an ISA-bus AT, yet it has port 92h.
const char kIsaPort92[] =
    "QEMU's isapc has port 92h; an ISA-bus AT has none, so there the port reads FFh and shows "
    "the line on whatever is written.";

struct Row {
  const char* program;
  const char* args;
  Expected (*expect)(const Column&, const std::string&);
  bool uses_xms;
};

const Row kRows[] = {
    {"TALMORE", "", Talmore, false},     {"TALMORE", "E", Talmore, false},
    {"TALMORE", "D", Talmore, false},    {"KESTRIN", "", Kestrin, false},
    {"KESTRIN", "e", Kestrin, false},    {"KESTRIN", "d", Kestrin, false},
    {"DORVANT", "", Dorvant, true},      {"DORVANT", "E", Dorvant, true},
    {"DORVANT", "D", Dorvant, true},     {"DORVANT", "E /AT /PS2", Dorvant, true},
    {"BELMIRO", "/AT /PS2", Belmiro, true}, {"VARNOSK", "", Varnosk, true},
    {"VARNOSK", "/R", Varnosk, true},    {"A20SCAN", "", A20scan, true},
    {"A20SCAN", "/I", A20scan, true},
};

const char kIsaPort92Scan[] =
    "QEMU's isapc has port 92h; an ISA-bus AT has none, so there the port reads FFh: A20SCAN "
    "shows it Enabled and its method \"not supported\".";

// On isapc the reference is an ISA-bus AT: the 8042 alone drives the line, as
// on QEMU when port 92h is not written, and a port 92h that is not there
// reads FFh. So a row differs where it shows port 92h's bit clear.
Expected ForColumn(const Column& column, const char* program, const std::string& args,
                   Expected (*expect)(const Column&, const std::string&)) {
  Expected e = expect(column, args);
  if (std::string(column.machine) == "qemu-isapc") {
    const std::string& out = e.stdout_rest;
    if (std::string(program) == "A20SCAN") {
      // The port reads FFh there: Enabled on the sources, and its method is
      // "not supported" (so is the BIOS's switch through it).
      bool shows_off = out.find("(PS/2):    Disabled") != std::string::npos;
      e.differs = args != "/I" || shows_off ? kIsaPort92Scan : "";
      return e;
    }
    bool port92_off = (std::string(program) == "TALMORE" && out.find("FALSE") != std::string::npos) ||
                      out.find("PS/2: Disabled") != std::string::npos ||
                      out.find("PS/2 A20 Line: Disabled") != std::string::npos;
    e.differs = port92_off ? kIsaPort92 : "";
  }
  return e;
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
};

// ---------------------------------------------------------------------------
// Cells of the compatibility report
// ---------------------------------------------------------------------------
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    uint8_t c = uint8_t(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
          out += escaped;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

struct Cell {
  std::string machine, title, program, args, session, differs;
  boot::Result run;
  int crashes = 0;
  std::string result;  // pass, fail, crash
};

// One file per row, named so that the rows keep their table order when the
// cleanup step gathers a column's files into its .jsonl.
void WriteCell(const Cell& cell, const std::string& row_key) {
  fs::path dir = fs::path(A20_BOOT_CELL_PARTS) / cell.machine;
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  std::ofstream out(dir / (row_key + ".json"), std::ios::binary);
  out << "{\"machine\": " << JsonString(cell.machine) << ", \"title\": "
      << JsonString(cell.title) << ", \"program\": " << JsonString(cell.program)
      << ", \"args\": " << JsonString(cell.args) << ", \"session\": "
      << JsonString(cell.session) << ", \"stdout\": "
      << (cell.run.ran ? JsonString(cell.run.stdout_bytes) : "null") << ", \"stderr\": "
      << (cell.run.ran ? JsonString(cell.run.stderr_bytes) : "null") << ", \"exitCode\": "
      << (cell.run.ran ? std::to_string(cell.run.exit_code) : "null") << ", \"crashes\": "
      << cell.crashes << ", \"differs\": " << JsonString(cell.differs) << ", \"result\": "
      << JsonString(cell.result) << "}\n";
}

// ---------------------------------------------------------------------------
// Running and checking a row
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

// "N in S seconds" as VARNOSK writes it: N a multiple of 10, S the 55 or 56
// ticks of a measurement.
const std::regex kSpeedLine("[1-9][0-9]*0 in 3\\.0(21|76) seconds\r");

// Compares the output with the expected text, where each COUNT line stands
// for one speed line.
void ExpectOutput(const Expected& expected, std::string out) {
  if (expected.address_line) {
    size_t end = out.find(kCrLf);
    ASSERT_NE(end, std::string::npos) << out;
    EXPECT_TRUE(std::regex_match(out.substr(0, end),
                                 std::regex("XMS Function Addr: [0-9A-F]{4}:[0-9A-F]{4}")))
        << out.substr(0, end);
    out = out.substr(end + 2);
  }
  if (!expected.varnosk) {
    EXPECT_EQ(out, expected.stdout_rest);
    return;
  }
  std::istringstream got(out), want(expected.stdout_rest);
  std::string got_line, want_line;
  while (std::getline(want, want_line)) {
    ASSERT_TRUE(bool(std::getline(got, got_line))) << "output ends early:\n" << out;
    if (want_line == "COUNT\r") {
      EXPECT_TRUE(std::regex_match(got_line, kSpeedLine)) << got_line;
    } else {
      EXPECT_EQ(got_line, want_line);
    }
  }
  EXPECT_FALSE(bool(std::getline(got, got_line))) << "more output than expected:\n" << out;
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

// The simulated PC set up as the real PC a row's "differs" sentence speaks
// of: the two gates ORed, both starting as the column's; for isapc an AT
// without port 92h; the driver answering as the loader's stand-in.
std::string SimOptions(const Column& column) {
  bool on = StartsOn(column);
  std::string options = "--xms-version=0300 --xms-revision=0100 --hma=absent";
  options += column.gate == boot::XmsGate::Port92 ? " --xms-gate=port92" : " --xms-gate=kbc";
  options += on ? " --a20=on" : " --a20=off";
  if (std::string(column.machine) == "qemu-isapc") {
    options += " --port92=absent";
  } else {
    options += on ? " --port92-value=02" : " --port92-value=00";
  }
  return options;
}

// The simulated PC wired as the emulator itself: QEMU's two last-write
// latches or Bochs's one latch, port 92h present (isapc too).
std::string EmulatorOptions(const Column& column) {
  bool on = StartsOn(column);
  std::string options = "--xms-version=0300 --xms-revision=0100 --hma=absent";
  options += column.gate == boot::XmsGate::Port92 ? " --xms-gate=port92" : " --xms-gate=kbc";
  options += on ? " --a20=on --port92-value=02" : " --a20=off --port92-value=00";
  options += column.latches == Latches::Shared ? " --a20-gates=one-latch"
                                               : " --a20-gates=last-write";
  return options;
}

std::string SimOutput(const std::string& options, const std::string& program,
                      const std::string& args) {
  std::string command = std::string("'") + A20_SIM_RUN + "' " + options + " " +
                        program + " " + args + " 2>/dev/null";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

// The output without what differs between any two machines by nature: the
// driver's address and VARNOSK's counts.
std::string Comparable(const std::string& program, std::string out) {
  if (program == "DORVANT" || program == "BELMIRO" || program == "VARNOSK" ||
      program == "A20SCAN") {
    size_t end = out.find(kCrLf);
    if (end != std::string::npos) out = out.substr(end + 2);
  }
  return std::regex_replace(out, std::regex("[0-9]+ in [0-9]+\\.[0-9]+ seconds"), "COUNT");
}

// The checks of one run; the caller writes the cell once they are done.
void CheckRun(const Column& column, const char* program, const Expected& expected,
              const boot::Result& result) {
  ASSERT_TRUE(result.ran) << result.error;
  EXPECT_EQ(result.exit_code, expected.exit_code);
  ExpectOutput(expected, result.stdout_bytes);
  EXPECT_EQ(result.stderr_bytes, std::string(program) == "VARNOSK"
                                     ? "3 Seconds Wait...\r\n3 Seconds Wait...\r\n"
                                     : "");
  // The machine as the program left it: no key in the BIOS buffer (these
  // 8042s raise no IRQ 1 under command byte 74h), the command byte 47h after
  // an 8042 sequence and the BIOS's 61h otherwise.
  ASSERT_TRUE(result.start.valid && result.end.valid) << result.loader_text;
  EXPECT_EQ(result.start.line_on, StartsOn(column));
  EXPECT_EQ(result.end.keys, 0);
  EXPECT_EQ(result.end.kbc_command, expected.kbc_sequences ? 0x47 : 0x61);
  if (expected.gates_as_at_start) {
    // Port 92h as at the start, and the 8042's gate bit the start state
    // (QEMU: CFh/CDh, its own latch; Bochs: 03h/01h, the one latch).
    EXPECT_EQ(result.end.port92, result.start.port92);
    EXPECT_EQ((result.end.kbc_output >> 1) & 1, result.start.line_on ? 1 : 0)
        << "8042 output port " << result.end.kbc_output;
  }
}

// Runs a row, then records its cell with the verdict of the checks.
template <typename Checks>
void RunRow(const Column& column, const char* program, const std::string& args,
            const std::string& session, const boot::Request& request, const std::string& key,
            const Expected& expected, Checks checks) {
  Cell cell{column.id, column.title, program, args, session, expected.differs, {}, 0, ""};
  cell.run = RunCountingCrashes(request, &cell.crashes);
  checks(cell.run);
  cell.result = !cell.run.ran && cell.crashes > 0 ? "crash"
                : ::testing::Test::HasFailure()   ? "fail"
                                                  : "pass";
  WriteCell(cell, key);
}

TEST_P(BootPeer, ShowsWhatTheMachineDoes) {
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
  Expected expected = ForColumn(column, row.program, row.args, row.expect);
  char key[8];
  std::snprintf(key, sizeof key, "%02zu", GetParam().row_index);
  RunRow(column, row.program, row.args, "", request, key, expected,
         [&](const boot::Result& result) {
           CheckRun(column, row.program, expected, result);
           // The gate where the program's last switch put it.
           if (result.end.valid) {
             EXPECT_EQ(result.end.line_on, expected.line_at_end);
           }
           // The row's sentence against the project's own model of a real
           // PC: the output is the model's exactly where no sentence is.
           if (result.ran) {
             std::string sim = SimOutput(SimOptions(column), row.program, row.args);
             EXPECT_EQ(Comparable(row.program, sim) == Comparable(row.program, result.stdout_bytes),
                       expected.differs.empty())
                 << "the simulated PC (" << SimOptions(column) << ") shows:\n" << sim;
             // Wired as the emulator, the model shows what the emulator did.
             std::string wired = SimOutput(EmulatorOptions(column), row.program, row.args);
             EXPECT_EQ(Comparable(row.program, wired), Comparable(row.program, result.stdout_bytes))
                 << "the simulated PC (" << EmulatorOptions(column) << ")";
           }
         });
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
  Expected expected = ForColumn(column, row.program, "",
                                std::string(row.program) == "VARNOSK" ? Varnosk : Belmiro);
  std::string session = "midnight: the BIOS tick count preset " +
                        std::to_string(row.ticks_before_midnight) + " ticks before it";
  RunRow(column, row.program, "", session, request, std::string("midnight-") + row.program,
         expected, [&](const boot::Result& result) {
           CheckRun(column, row.program, expected, result);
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

// The loader as DOS: the project's two test programs of the DOS build, which
// DOSBox also runs. STARTCHK shows the start-up (BSS cleared, the tiny model
// set up, ESP's upper half cleared over the DEADh the loader leaves there,
// the command tail as typed); GATETEST checks the call gates at register level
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
      {"STARTCHK", "BSS zero\r\ntiny model\r\nESP clean\r\ntail  Tail  check\r\n"},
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
    EXPECT_EQ(result.exit_code, 0) << result.stdout_bytes;
    if (*program.expected != '\0') {
      EXPECT_EQ(result.stdout_bytes, program.expected);
    } else {
      EXPECT_TRUE(std::regex_search(result.stdout_bytes,
                                    std::regex("(^|\n)[1-9][0-9]* passed, 0 failed\r\n$")))
          << result.stdout_bytes;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, BootLoader,
                         ::testing::Values("qemu-pc", "qemu-isapc", "qemu-q35", "bochs"),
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
