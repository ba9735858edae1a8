// The programs on boards wired as QEMU's and Bochs's A20 gates
// (--a20-gates=last-write and one-latch), against the same runs on a real
// PC's OR: what the boot-loader rows showed on those emulators, line for
// line. QEMU 7.2's line follows the last write of the 8042 output port or
// port 92h and each reads back its own bit; Bochs 2.7 keeps one latch that
// both read. The driver is the loader's stand-in (XMS 3.00, revision 1.0,
// no HMA, switching through the 8042 unless the row says port 92h), and the
// start states are the loader's: both gates set as the BIOS leaves them,
// or both cleared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using Text = std::vector<std::string>;

const std::string kDriver =
    "--xms-entry=0000:8462 --xms-version=0300 --xms-revision=0100 --hma=absent";
const std::string kOn = kDriver + " --a20=on --port92=02";
const std::string kOff = kDriver + " --a20=off --port92=00";
const std::string kPort92 = " --xms-gate=port92";

void Append(Text& to, const Text& more) { to.insert(to.end(), more.begin(), more.end()); }

// A panel from letters E/D, in the order XMS, Real[, AT, PS/2].
Text Panel(const char* const labels[], const std::string& states) {
  Text lines;
  for (size_t i = 0; i < states.size(); ++i) {
    lines.push_back(std::string(labels[i]) + (states[i] == 'E' ? "Enabled" : "Disabled"));
  }
  return lines;
}

const char* const kDorvantLabels[] = {"  --> XMS:  ", "  --> Real: ", "  --> AT:   ",
                                      "  --> PS/2: "};
const char* const kBelmiroLabels[] = {"  --> XMS A20 Line:  ", "  --> Real A20 Line: ",
                                      "  --> AT A20 Line:   ", "  --> PS/2 A20 Line: "};

const Text kDriverReport = {"XMS Function Addr: 0000:8462", "XMS Version: 03.00h (3.0)",
                            "Driver Version: 1.0 (01.00h)", "HMA: Absent"};

// DORVANT [E|D]: the entry panel, then two panels after the switch, or the
// driver's error.
Text Dorvant(char letter, const std::string& entry, const std::string& after = "",
             const char* error = nullptr) {
  Text lines = kDriverReport;
  Append(lines, {"", "A20 Status:"});
  Append(lines, Panel(kDorvantLabels, entry));
  if (letter == 0) return lines;
  Append(lines, {"", letter == 'E' ? "Enable A20" : "Disable A20", ""});
  if (error != nullptr) {
    lines.push_back(std::string(letter == 'E' ? "XMSA20Enable" : "XMSA20Disable") +
                    " Error: " + error);
    return lines;
  }
  for (int panel = 0; panel < 2; ++panel) {
    lines.push_back("A20 Status:");
    Append(lines, Panel(kDorvantLabels, after));
  }
  return lines;
}

std::string State(bool on) { return std::string("A20 Enabled: ") + (on ? "TRUE" : "FALSE"); }

Text Talmore(bool before, char letter, bool after) {
  return {State(before), "", letter == 'E' ? "Enable A20" : "Disable A20", "", State(after)};
}

Text Kestrin(bool before, char letter) {
  if (letter == 0) return {State(before)};
  bool on = letter == 'e';
  return {State(before),
          std::string(on ? "Enabling" : "Disabling") + " Keyboard Controller A20 Line",
          State(on), State(on)};
}

// BELMIRO /AT /PS2: one test's lines, "Success" and the panel around the
// pause, or the driver's error.
Text BelmiroTest(const char* label, const std::string& after, const char* error = nullptr) {
  if (error != nullptr) return {std::string(label) + "Error: " + error};
  Text lines = {std::string(label) + "Success"};
  Append(lines, Panel(kBelmiroLabels, after));
  lines.push_back("3 Seconds Wait...");
  Append(lines, Panel(kBelmiroLabels, after));
  return lines;
}

Text Belmiro(const std::string& entry, const Text& first, const Text& second) {
  Text lines = kDriverReport;
  lines.push_back("On Enter");
  Append(lines, Panel(kBelmiroLabels, entry));
  Append(lines, first);
  Append(lines, second);
  return lines;
}

struct Step {
  const char* program;
  std::vector<std::string> words;
  Text out;
};

struct Session {
  const char* name;
  std::string machine;
  std::vector<Step> steps;
  bool line_at_end;
};

void PrintTo(const Session& session, std::ostream* os) { *os << session.name; }

class EmulatorGates : public ::testing::TestWithParam<Session> {};

TEST_P(EmulatorGates, ProgramsPrintWhatTheEmulatorShowed) {
  const Session& session = GetParam();
  HostRun run;
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(run.pc, session.machine, &error)) << error;
  for (size_t i = 0; i < session.steps.size(); ++i) {
    const Step& step = session.steps[i];
    std::string what = step.program;
    for (const std::string& word : step.words) what += " " + word;
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + what);
    RunNext(run, step.program, step.words);
    EXPECT_EQ(run.result.fault, "");
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(Lines(run.out()), step.out);
  }
  EXPECT_EQ(sim::A20Line(run.pc), session.line_at_end);
  EXPECT_TRUE(run.pc.board.resets.empty());
}

const std::string kLast = " --a20-gates=last-write";
const std::string kLatch = " --a20-gates=one-latch";
// v86: no gate, the line on from power-on, the 8042 output port at 00h.
const std::string kNone = kDriver + " --a20-gates=none --kbc-out=00 --port92=00";

const Session kSessions[] = {
    // QEMU: the 8042's write takes the line off while port 92h still holds
    // its bit, and the 8042 reads back its own bit set after port 92h took
    // the line off. A real PC's OR keeps the line on and the driver says so.
    {"QemuTalmoreDisable",
     kOn + kLast,
     {{"TALMORE", {"D"}, Talmore(true, 'D', false)}, {"KESTRIN", {}, Kestrin(true, 0)}},
     false},
    {"QemuKestrinDisable", kOn + kLast, {{"KESTRIN", {"d"}, Kestrin(true, 'd')}}, false},
    {"OrKestrinDisable", kOn, {{"KESTRIN", {"d"}, Kestrin(true, 'd')}}, true},
    {"QemuKestrinThenTalmore",
     kOff + kLast,
     {{"KESTRIN", {"e"}, Kestrin(false, 'e')},
      {"TALMORE", {}, {State(false)}},
      {"TALMORE", {"D"}, Talmore(false, 'D', false)},
      {"KESTRIN", {}, Kestrin(true, 0)}},
     false},
    {"OrKestrinThenTalmore",
     kOff,
     {{"KESTRIN", {"e"}, Kestrin(false, 'e')},
      // Port 92h reads its own bit clear; the 8042 holds the line on.
      {"TALMORE", {"D"}, Talmore(false, 'D', false)},
      {"KESTRIN", {}, Kestrin(true, 0)}},
     true},
    {"QemuDorvantDisable", kOn + kLast, {{"DORVANT", {"D"}, Dorvant('D', "EE", "DD")}}, false},
    {"QemuDorvantDisableSources",
     kOn + kLast,
     {{"DORVANT", {"D", "/AT", "/PS2"}, Dorvant('D', "EEEE", "DDDE")}},
     false},
    {"OrDorvantDisable", kOn, {{"DORVANT", {"D"}, Dorvant('D', "EE", "", "94h")}}, true},
    // A20 off at start, the driver switching through the 8042 or port 92h:
    // on QEMU (as on a real PC) the other gate shows its own bit; on Bochs
    // it shows the line.
    {"QemuDorvantEnable",
     kOff + kLast,
     {{"DORVANT", {"E", "/AT", "/PS2"}, Dorvant('E', "DDDD", "EEED")}},
     true},
    {"QemuDorvantEnablePort92",
     kOff + kLast + kPort92,
     {{"DORVANT", {"E", "/AT", "/PS2"}, Dorvant('E', "DDDD", "EEDE")}},
     true},
    {"BochsDorvantEnable",
     kOff + kLatch,
     {{"DORVANT", {"E", "/AT", "/PS2"}, Dorvant('E', "DDDD", "EEEE")}},
     true},
    {"BochsDorvantEnablePort92",
     kOff + kLatch + kPort92,
     {{"DORVANT", {"E", "/AT", "/PS2"}, Dorvant('E', "DDDD", "EEEE")}},
     true},
    {"OrDorvantEnable",
     kOff,
     {{"DORVANT", {"E", "/AT", "/PS2"}, Dorvant('E', "DDDD", "EEED")}},
     true},
    {"BochsDorvantDisableSources",
     kOn + kLatch,
     {{"DORVANT", {"D", "/AT", "/PS2"}, Dorvant('D', "EEEE", "DDDD")}},
     false},
    // Bochs: after KESTRIN's 8042 enable, port 92h reads the line on.
    {"BochsKestrinThenTalmore",
     kOff + kLatch,
     {{"KESTRIN", {"e"}, Kestrin(false, 'e')},
      {"TALMORE", {}, {State(true)}},
      {"TALMORE", {"D"}, Talmore(true, 'D', false)},
      {"KESTRIN", {}, Kestrin(false, 0)}},
     false},
    // BELMIRO /AT /PS2: from off, the enable and disable show on both gates
    // on Bochs; from on, the local disable takes the line off on QEMU, where
    // a real PC's driver answers 94h.
    {"BochsBelmiro",
     kOff + kLatch,
     {{"BELMIRO", {"/AT", "/PS2"},
       Belmiro("DDDD", BelmiroTest("Local Enabling: ", "EEEE"),
               BelmiroTest("Local Disabling: ", "DDDD"))}},
     false},
    {"QemuBelmiro",
     kOff + kLast,
     {{"BELMIRO", {"/AT", "/PS2"},
       Belmiro("DDDD", BelmiroTest("Local Enabling: ", "EEED"),
               BelmiroTest("Local Disabling: ", "DDDD"))}},
     false},
    {"QemuBelmiroFromOn",
     kOn + kLast,
     {{"BELMIRO", {"/AT", "/PS2"},
       Belmiro("EEEE", BelmiroTest("Local Disabling: ", "DDDE"),
               BelmiroTest("Local Enabling: ", "EEEE"))}},
     true},
    {"OrBelmiroFromOn",
     kOn,
     {{"BELMIRO", {"/AT", "/PS2"},
       Belmiro("EEEE", BelmiroTest("Local Disabling: ", "", "94h"),
               BelmiroTest("Local Enabling: ", "EEEE"))}},
     true},
    // v86: both gates read back what was written, the line stays on, and
    // the driver's local disable answers 94h.
    {"V86KestrinThenTalmore",
     kNone,
     {{"KESTRIN", {"d"}, Kestrin(false, 'd')},
      {"TALMORE", {"E"}, Talmore(false, 'E', true)},
      {"KESTRIN", {"e"}, Kestrin(false, 'e')},
      {"TALMORE", {"D"}, Talmore(true, 'D', false)},
      {"KESTRIN", {}, Kestrin(true, 0)}},
     true},
    {"V86DorvantDisable", kNone,
     {{"DORVANT", {"D", "/AT", "/PS2"}, Dorvant('D', "EEDD", "", "94h")}}, true},
};

INSTANTIATE_TEST_SUITE_P(Sessions, EmulatorGates, ::testing::ValuesIn(kSessions),
                         [](const ::testing::TestParamInfo<Session>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
