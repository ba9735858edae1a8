// DOSBox-X's PC on the simulated PC: with the machine options that make its
// driver and its DOS behave as DOSBox-X (npm "emulators" 8.4.2) was
// measured to behave, the programs print what they printed there, line for
// line. Where DOSBox-X ran several programs in one session, they run here
// one after the other on the same PC, each with an output of its own.
//
// DOSBox-X's driver answers 82h to a local disable at count 0
// (--xms-disable-at-zero=fail) and moves the gate only at the enable that
// takes the count from 0 (--xms-enable-gate=first); with hma=true its DOS
// is loaded high (--dos=high): one local enable of its own from the start,
// and another at the next INT 21h after the line went off. Its 8042 and
// port 92h share one latch, which the simulated PC's gate (an OR of the
// two) does not model, so the rows here show the driver and the memory
// wrap, and port 92h alone where the driver switches through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using Text = std::vector<std::string>;

// The driver as DOSBox-X reports it (the entry address is ours: DOSBox-X's
// C401:0010 is not where the simulated PC lets a driver be).
const char kDriver[] = "--xms-version=0300 --xms-revision=0301 --xms-disable-at-zero=fail "
                       "--xms-enable-gate=first";
const std::string kHigh = std::string(kDriver) + " --hma=present --dos=high";
const std::string kNoHma = std::string(kDriver) + " --hma=absent";
// DOS's enable through port 92h, so that TALMORE's port 92h disable takes
// the line off as on DOSBox-X's one latch.
const std::string kHighPort92 = kHigh + " --xms-gate=port92";
// VARNOSK with a slow driver: a run of a few thousand calls.
const std::string kHighSlow = kHigh + " --xms-cost=1000000";

Text Driver(bool hma) {
  return {"XMS Function Addr: 0FE1:0010", "XMS Version: 03.00h (3.0)",
          "Driver Version: 3.1 (03.01h)", std::string("HMA: ") + (hma ? "Present" : "Absent")};
}

// One panel from letters E/D, in the order XMS, Real[, AT][, PS/2].
Text Panel(const char* labels[], const std::string& states) {
  Text lines;
  for (size_t i = 0; i < states.size(); ++i) {
    lines.push_back(std::string(labels[i]) + (states[i] == 'E' ? "Enabled" : "Disabled"));
  }
  return lines;
}

const char* kDorvantLabels[] = {"  --> XMS:  ", "  --> Real: ", "  --> AT:   ",
                                "  --> PS/2: "};
const char* kBelmiroLabels[] = {"  --> XMS A20 Line:  ", "  --> Real A20 Line: "};

void Append(Text& to, const Text& more) { to.insert(to.end(), more.begin(), more.end()); }

// DORVANT [E|D]: the entry panel, then after the switch two panels, or the
// failed call's error line.
Text Dorvant(bool hma, char letter, const std::string& entry, const std::string& now = "",
               const std::string& later = "", const char* error = nullptr) {
  Text lines = Driver(hma);
  lines.push_back("");
  lines.push_back("A20 Status:");
  Append(lines, Panel(kDorvantLabels, entry));
  if (letter == 0) return lines;
  Append(lines, {"", letter == 'E' ? "Enable A20" : "Disable A20", ""});
  if (error != nullptr) {
    lines.push_back(std::string(letter == 'E' ? "XMSA20Enable" : "XMSA20Disable") +
                    " Error: " + error);
    return lines;
  }
  lines.push_back("A20 Status:");
  Append(lines, Panel(kDorvantLabels, now));
  lines.push_back("A20 Status:");
  Append(lines, Panel(kDorvantLabels, later));
  return lines;
}

Text Talmore(bool before, char letter, bool after) {
  auto state = [](bool on) { return std::string("A20 Enabled: ") + (on ? "TRUE" : "FALSE"); };
  return {state(before), "", letter == 'E' ? "Enable A20" : "Disable A20", "", state(after)};
}

struct Step {
  const char* program;
  std::vector<std::string> words;
  Text out;
  Text err;
};

struct Session {
  const char* name;
  std::string machine;
  std::vector<Step> steps;
};

void PrintTo(const Session& session, std::ostream* os) { *os << session.name; }

class DosBoxXMachine : public ::testing::TestWithParam<Session> {};

TEST_P(DosBoxXMachine, ProgramsPrintWhatDosBoxXShowed) {
  const Session& session = GetParam();
  HostRun run;
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(run.pc, session.machine, &error)) << error;
  for (size_t i = 0; i < session.steps.size(); ++i) {
    const Step& step = session.steps[i];
    std::string what = std::string(step.program);
    for (const std::string& word : step.words) what += " " + word;
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + what);
    RunNext(run, step.program, step.words);
    EXPECT_EQ(run.result.fault, "");
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(Lines(run.out()), step.out);
    EXPECT_EQ(Lines(run.err()), step.err);
  }
}

const Text kWaits = {"3 Seconds Wait...", "3 Seconds Wait..."};

Text Belmiro() {
  Text lines = Driver(true);
  lines.push_back("On Enter");
  Append(lines, Panel(kBelmiroLabels, "EE"));
  // The disable takes DOS's count to 0: off until the next DOS call, the
  // output of the panel that follows the pause.
  lines.push_back("Local Disabling: Success");
  Append(lines, Panel(kBelmiroLabels, "DD"));
  lines.push_back("3 Seconds Wait...");
  Append(lines, Panel(kBelmiroLabels, "EE"));
  lines.push_back("Local Enabling: Success");
  Append(lines, Panel(kBelmiroLabels, "EE"));
  lines.push_back("3 Seconds Wait...");
  Append(lines, Panel(kBelmiroLabels, "EE"));
  return lines;
}

Text Varnosk(bool reverse, const Text& warnings) {
  Text lines = Driver(true);
  Append(lines, {"", "Query A20 Line Status Measurement", "3020 in 3.021 seconds", ""});
  lines.push_back(reverse ? "Reverse Order Execution (Disable then Enable)"
                          : "Direct Order Execution (Enable then Disable)");
  Append(lines, warnings);
  Append(lines, {"Change A20 Line Measurement", "1510 in 3.021 seconds"});
  return lines;
}

// DOS's own enable keeps the count above 0 after the program's disable.
const Text kDirectWarnings = {
    "Warning: XMS A20 Line Enabled on enter", "Warning: Real A20 Line Enabled on enter",
    "Warning: XMS A20 Line Enabled after disabling",
    "Warning: Real A20 Line Enabled after disabling"};

const Session kSessions[] = {
    // DOS loaded high: A20 on at entry.
    {"Report", kHigh, {{"DORVANT", {}, Dorvant(true, 0, "EE"), {}}}},
    {"Enable", kHigh, {{"DORVANT", {"E"}, Dorvant(true, 'E', "EE", "EE", "EE"), {}}}},
    // The disable takes, the next DOS call (the program's own output of the
    // first panel) undoes it before the second.
    {"Disable", kHigh, {{"DORVANT", {"D"}, Dorvant(true, 'D', "EE", "DD", "EE"), {}}}},
    {"EnableTwiceThenDisable",
     kHigh,
     {{"DORVANT", {"E"}, Dorvant(true, 'E', "EE", "EE", "EE"), {}},
      {"DORVANT", {"E"}, Dorvant(true, 'E', "EE", "EE", "EE"), {}},
      {"DORVANT", {"D"}, Dorvant(true, 'D', "EE", "EE", "EE"), {}}}},
    // DOS's enable plus two: the third disable switches the line off, and
    // at count 0 DOS's next call switches it on again (never an 82h here).
    {"DosHoldsALocalEnable",
     kHigh,
     {{"DORVANT", {"E"}, Dorvant(true, 'E', "EE", "EE", "EE"), {}},
      {"DORVANT", {"E"}, Dorvant(true, 'E', "EE", "EE", "EE"), {}},
      {"DORVANT", {"D"}, Dorvant(true, 'D', "EE", "EE", "EE"), {}},
      {"DORVANT", {"D"}, Dorvant(true, 'D', "EE", "EE", "EE"), {}},
      {"DORVANT", {"D"}, Dorvant(true, 'D', "EE", "DD", "EE"), {}},
      {"DORVANT", {"D"}, Dorvant(true, 'D', "EE", "DD", "EE"), {}}}},
    // A port 92h disable is not undone: DOS's enables find the count above
    // 0 and the driver does not touch the gate, so a local enable answers
    // success while the line stays off, and a local disable leaves it off.
    {"PortDisableIsNotUndone",
     kHighPort92,
     {{"TALMORE", {"D"}, Talmore(true, 'D', false), {}},
      {"DORVANT", {"/AT", "/PS2"}, Dorvant(true, 0, "DDDD"), {}},
      {"DORVANT", {"E"}, Dorvant(true, 'E', "DD", "DD", "DD"), {}}}},
    {"PortDisableThenLocalDisables",
     kHighPort92,
     {{"TALMORE", {"D"}, Talmore(true, 'D', false), {}},
      {"DORVANT", {"D"}, Dorvant(true, 'D', "DD", "DD", "DD"), {}},
      {"DORVANT", {}, Dorvant(true, 0, "DD"), {}},
      {"DORVANT", {"D"}, Dorvant(true, 'D', "DD", "DD", "DD"), {}},
      {"DORVANT", {}, Dorvant(true, 0, "DD"), {}}}},
    // DOS's enables while the line was off have raised the count: after the
    // line is back on, three local disables leave it on.
    {"PortOffAndOnRaisesTheCount",
     kHighPort92,
     {{"TALMORE", {"D"}, Talmore(true, 'D', false), {}},
      {"TALMORE", {"E"}, Talmore(false, 'E', true), {}},
      {"DORVANT", {"D"}, Dorvant(true, 'D', "EE", "EE", "EE"), {}},
      {"DORVANT", {"D"}, Dorvant(true, 'D', "EE", "EE", "EE"), {}},
      {"DORVANT", {"D"}, Dorvant(true, 'D', "EE", "EE", "EE"), {}},
      {"DORVANT", {}, Dorvant(true, 0, "EE"), {}}}},
    {"Belmiro", kHigh, {{"BELMIRO", {}, Belmiro(), {}}}},
    {"VarnoskDirect", kHighSlow, {{"VARNOSK", {}, Varnosk(false, kDirectWarnings), kWaits}}},
    {"VarnoskReverse", kHighSlow, {{"VARNOSK", {"/R"}, Varnosk(true, {}), kWaits}}},
    {"VarnoskIgnore", kHighSlow, {{"VARNOSK", {"/I"}, Varnosk(false, kDirectWarnings), kWaits}}},
    // hma=false: DOS low, A20 off at entry; the driver's count alone, and a
    // disable at count 0 answers 82h.
    {"LocalCountWithoutHma",
     kNoHma,
     {{"DORVANT", {"E"}, Dorvant(false, 'E', "DD", "EE", "EE"), {}},
      {"DORVANT", {"E"}, Dorvant(false, 'E', "EE", "EE", "EE"), {}},
      {"DORVANT", {"D"}, Dorvant(false, 'D', "EE", "EE", "EE"), {}},
      {"DORVANT", {"D"}, Dorvant(false, 'D', "EE", "DD", "DD"), {}},
      {"DORVANT", {"D"}, Dorvant(false, 'D', "DD", "", "", "82h"), {}}}},
};

INSTANTIATE_TEST_SUITE_P(Sessions, DosBoxXMachine, ::testing::ValuesIn(kSessions),
                         [](const ::testing::TestParamInfo<Session>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
