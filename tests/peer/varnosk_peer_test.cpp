// VARNOSK.EXE in DOSBox, with DOSBox's own XMS driver and without it.
//
// The session runs through dosbox_run.sh: the command lines one after the
// other in one DOSBox, standard output of each redirected to a file. The A20
// state carries over from one command to the next, so the table is read top
// to bottom. COMMAND.COM cannot redirect standard error: the two wait
// notices go to DOSBox's screen and must not be in the file.
//
// DOSBox's driver (as DORVANT sees it): XMS 3.00, revision 3.01, "HMA:
// Absent", an entry in DOSBox's own memory; A20 off when the session
// starts; functions 05h and 06h succeed and the line follows at once, and
// 07h reports the gate. So no check warns except where a run starts with
// the line in the other state. The counts depend on the host's speed: only
// their form is checked.
#include <regex>
#include <string>
#include <vector>

#include "peer_util.h"

namespace {

// Placeholders in the expected lines.
const char kAddress[] = "<address>";  // "XMS Function Addr: SSSS:OOOO", not nil
const char kResult[] = "<result>";    // "N in S.SSS seconds", N a multiple of 10


bool IsResultLine(const std::string& line) {
  static const std::regex form("^[1-9][0-9]*0 in [0-9]+\\.[0-9]{3} seconds$");
  return std::regex_match(line, form);
}

// Splits at CR LF; a line end of any other form stays in the line, where
// the comparison shows it.
std::vector<std::string> SplitLines(const std::string& bytes, bool* ends_with_line_end) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      *ends_with_line_end = false;
      return lines;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  *ends_with_line_end = true;
  return lines;
}

struct Step {
  const char* command;
  std::vector<std::string> lines;
};

void ExpectSession(bool xms, const std::vector<Step>& steps) {
  std::vector<std::string> commands;
  for (const Step& step : steps) commands.push_back(step.command);
  peer_util::Session session = peer_util::RunInDosBox(xms, commands);
  ASSERT_EQ(session.harness_status, 0) << "DOSBox session failed:\n" << session.log;
  for (size_t n = 0; n < steps.size(); ++n) {
    SCOPED_TRACE(std::string("command ") + std::to_string(n + 1) + ": " + steps[n].command);
    EXPECT_TRUE(session.have_output[n]);
    EXPECT_EQ(session.exit_code[n], "0");
    const std::string& out = session.output[n];
    EXPECT_EQ(out.find("Seconds Wait"), std::string::npos) << "a wait notice on standard output";
    bool line_end = false;
    std::vector<std::string> lines = SplitLines(out, &line_end);
    EXPECT_TRUE(line_end) << out;
    const std::vector<std::string>& expected = steps[n].lines;
    ASSERT_EQ(lines.size(), expected.size()) << out;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (expected[i] == kAddress) {
        EXPECT_TRUE(peer_util::IsAddressLine(lines[i])) << "line " << i + 1 << ": " << lines[i];
      } else if (expected[i] == kResult) {
        EXPECT_TRUE(IsResultLine(lines[i])) << "line " << i + 1 << ": " << lines[i];
      } else {
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
      }
    }
  }
}

class VarnoskPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer_util::DosBoxInstalled()) GTEST_SKIP() << "dosbox is not installed";
  }
};

std::vector<std::string> SpeedTestLines(const std::vector<std::string>& order_lines) {
  std::vector<std::string> lines = {
      kAddress,
      "XMS Version: 03.00h (3.0)",
      "Driver Version: 3.1 (03.01h)",
      "HMA: Absent",
      "",
      "Query A20 Line Status Measurement",
      kResult,
      "",
  };
  lines.insert(lines.end(), order_lines.begin(), order_lines.end());
  lines.push_back("Change A20 Line Measurement");
  lines.push_back(kResult);
  return lines;
}

const char kDirect[] = "Direct Order Execution (Enable then Disable)";
const char kReverse[] = "Reverse Order Execution (Disable then Enable)";

TEST_F(VarnoskPeer, WithDosBoxDriver) {
  ASSERT_TRUE(peer_util::ProgramBuilt("VARNOSK.EXE"));
  ExpectSession(true, {
      // The session starts with the line off: direct order warns of nothing
      // and leaves it off (last locally disabled).
      {"VARNOSK.EXE", SpeedTestLines({kDirect})},
      // Reverse order expects it on: both sources say it is off.
      {"VARNOSK.EXE /R",
       SpeedTestLines({kReverse, "Warning: XMS A20 Line Disabled on enter",
            "Warning: Real A20 Line Disabled on enter"})},
      // Reverse order left it on (last locally enabled).
      {"VARNOSK.EXE /I",
       SpeedTestLines({kDirect, "Warning: XMS A20 Line Enabled on enter",
            "Warning: Real A20 Line Enabled on enter"})},
      {"VARNOSK.EXE /?",
       {"VARNOSK.EXE [/R] [/I]", "  XMS A20 Line Functions Speed Test",
        "  /R - Change Line Test Reverse Order (Disable then Enable)",
        "  /I - Ignore Errors in Enable/Disable Functions"}},
  });
}

TEST_F(VarnoskPeer, WithoutXmsDriver) {
  ASSERT_TRUE(peer_util::ProgramBuilt("VARNOSK.EXE"));
  ExpectSession(false, {
      {"VARNOSK.EXE", {"No XMS Driver"}},
      {"VARNOSK.EXE /R /I", {"No XMS Driver"}},
  });
}

}  // namespace
