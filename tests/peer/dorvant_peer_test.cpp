// DORVANT.EXE in DOSBox, with DOSBox's own XMS driver and without it.
//
// Every session goes through dosbox_run.sh, the peer harness: one headless
// DOSBox, the command lines one after the other, standard output of each
// redirected to a file, the exit code read back with IF ERRORLEVEL. The A20
// state carries over from one command to the next, so a table is read top
// to bottom.
//
// What DOSBox 0.74's built-in XMS driver answers (measured with DORVANT):
//   - the installation check passes; the entry point lies in DOSBox's own
//     memory (C83F:0010 with the harness's 16 MB machine);
//   - function 00h: XMS 3.00 (AX = 0300h), revision 3.01 (BX = 0301h), and
//     DX other than 0001h, so "HMA: Absent";
//   - functions 05h and 06h switch the one A20 gate that port 92h and the
//     8042 output port both show, and the memory wraps accordingly;
//   - it keeps no local enable count: after two local enables one local
//     disable switches the line off.
// With the driver switched off in the configuration ([dos] xms=false) the
// installation check does not answer 80h: "No XMS Driver".
#include <cctype>
#include <string>
#include <vector>

#include "peer_util.h"

namespace {

// "XMS Function Addr: SSSS:OOOO" with upper-case hex digits, not nil.
bool IsAddressLine(const std::string& line) {
  const std::string head = "XMS Function Addr: ";
  if (line.size() != head.size() + 9 || line.compare(0, head.size(), head) != 0) return false;
  std::string address = line.substr(head.size());
  for (size_t i = 0; i < address.size(); ++i) {
    char c = address[i];
    bool ok = i == 4 ? c == ':' : (std::isdigit(uint8_t(c)) || (c >= 'A' && c <= 'F'));
    if (!ok) return false;
  }
  return address != "0000:0000";
}

// The report after the address line, as DOSBox's driver gives it.
const char kDriverLines[] =
    "XMS Version: 03.00h (3.0)\r\n"
    "Driver Version: 3.1 (03.01h)\r\n"
    "HMA: Absent\r\n"
    "\r\n";

std::string Panel(const char* state, bool switches) {
  std::string text = "A20 Status:\r\n";
  text += std::string("  --> XMS:  ") + state + "\r\n";
  text += std::string("  --> Real: ") + state + "\r\n";
  if (switches) {
    text += std::string("  --> AT:   ") + state + "\r\n";
    text += std::string("  --> PS/2: ") + state + "\r\n";
  }
  return text;
}

struct Step {
  const char* command;
  bool address_line;  // the output starts with the driver's address line
  std::string rest;   // the exact bytes after it (or the whole output)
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
    std::string out = session.output[n];
    if (steps[n].address_line) {
      size_t end = out.find("\r\n");
      ASSERT_NE(end, std::string::npos) << out;
      EXPECT_TRUE(IsAddressLine(out.substr(0, end))) << out.substr(0, end);
      out = out.substr(end + 2);
    }
    EXPECT_EQ(out, steps[n].rest);
  }
}

class DorvantPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer_util::DosBoxInstalled()) GTEST_SKIP() << "dosbox is not installed";
  }
};

const char kEnable[] = "\r\nEnable A20\r\n\r\n";
const char kDisable[] = "\r\nDisable A20\r\n\r\n";

TEST_F(DorvantPeer, WithDosBoxDriver) {
  ASSERT_TRUE(peer_util::ProgramBuilt("DORVANT.EXE"));
  const std::string off = Panel("Disabled", false);
  const std::string on = Panel("Enabled", false);
  const std::string off_all = Panel("Disabled", true);
  const std::string on_all = Panel("Enabled", true);
  ExpectSession(true, {
      // The session starts with A20 off.
      {"DORVANT.EXE", true, kDriverLines + off},
      {"DORVANT.EXE E", true, kDriverLines + off + kEnable + on + on},
      // The line stays on after the program ends; all four sources see it.
      {"DORVANT.EXE /AT /PS2", true, kDriverLines + on_all},
      {"DORVANT.EXE D /AT /PS2", true, kDriverLines + on_all + kDisable + off_all + off_all},
      // Two local enables, then one local disable: DOSBox does not count.
      {"DORVANT.EXE enable", true, kDriverLines + off + kEnable + on + on},
      {"DORVANT.EXE e /at", true,
       kDriverLines + Panel("Enabled", false) + "  --> AT:   Enabled\r\n" + kEnable + on +
           "  --> AT:   Enabled\r\n" + on + "  --> AT:   Enabled\r\n"},
      {"DORVANT.EXE Disable", true, kDriverLines + on + kDisable + off + off},
      // Only the first argument decides; help only from the first one.
      {"DORVANT.EXE /PS2 E", true, kDriverLines + off + "  --> PS/2: Disabled\r\n"},
      {"DORVANT.EXE x /?", true, kDriverLines + off},
      {"DORVANT.EXE /?", false,
       "DORVANT.EXE [E[nable]|D[isable]] [/PS2] [/AT]\r\n"
       "  A20 Line XMS Local Enable/Disable/Status\r\n"
       "  /PS2 - PS/2 Control Info (Port 92h)\r\n"
       "  /AT - AT Control Info (Keyboard Controller)\r\n"},
  });
}

TEST_F(DorvantPeer, WithoutXmsDriver) {
  ASSERT_TRUE(peer_util::ProgramBuilt("DORVANT.EXE"));
  ASSERT_TRUE(peer_util::ProgramBuilt("TALMORE.EXE"));
  ExpectSession(false, {
      {"DORVANT.EXE", false, "No XMS Driver\r\n  --> Real: Disabled\r\n"},
      // No driver, no enable: the line stays off on every source.
      {"DORVANT.EXE E /AT /PS2", false,
       "No XMS Driver\r\n  --> Real: Disabled\r\n  --> AT:   Disabled\r\n"
       "  --> PS/2: Disabled\r\n"},
      // The line switched another way shows on the Real line.
      {"TALMORE.EXE E", false,
       "A20 Enabled: FALSE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n"},
      {"DORVANT.EXE D /PS2", false,
       "No XMS Driver\r\n  --> Real: Enabled\r\n  --> PS/2: Enabled\r\n"},
  });
}

}  // namespace
