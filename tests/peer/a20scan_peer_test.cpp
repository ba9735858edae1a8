// A20SCAN.EXE in DOSBox, with DOSBox's own XMS driver and without it.
//
// What DOSBox 0.74 does by each method (measured with A20SCAN):
//   - INT 15h AX = 2400h..2403h is not there: CF set, AH = 86h, so the
//     status and support lines and the BIOS method read "not supported";
//   - the 8042's D1h and port 92h bit 1 switch the one gate that both show,
//     and the memory wraps at once (one wrap test each way);
//   - the XMS driver's 05h and 06h switch the same gate globally.
// After the scan the machine is as it came: TALMORE and DORVANT run next
// show the entry state, off at the start of a session and on after
// DORVANT E.
#include <string>
#include <vector>

#include "peer_util.h"

namespace {

class A20ScanPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer_util::DosBoxInstalled()) GTEST_SKIP() << "dosbox is not installed";
  }
};

const char kDriverLines[] =
    "XMS Version: 03.00h (3.0)\r\n"
    "Driver Version: 3.1 (03.01h)\r\n"
    "HMA: Absent\r\n"
    "\r\n";

std::string Screen(bool driver, bool on) {
  const char* state = on ? "Enabled" : "Disabled";
  const char* works = on ? "works (off: 1 test, on: 1 test)" : "works (on: 1 test, off: 1 test)";
  std::string text = "A20 sources on entry:\r\n";
  if (driver) text += std::string("  XMS driver (07h):   ") + state + "\r\n";
  text += std::string("  Memory wrap (Real): ") + state + "\r\n";
  text += std::string("  8042 (AT):          ") + state + "\r\n";
  text += std::string("  Port 92h (PS/2):    ") + state + "\r\n";
  text += "  BIOS (2402h):       not supported\r\n";
  text += "  BIOS gates (2403h): not supported\r\n";
  text += std::string("\r\nMethods, each switched to ") + (on ? "Disabled" : "Enabled") +
          " and back:\r\n";
  text += std::string("  BIOS (2401h/2400h): not supported (") +
          (on ? "2400h" : "2401h") + ": error 86h)\r\n";
  text += std::string("  8042 (D1h):         ") + works + "\r\n";
  text += std::string("  Port 92h (bit 1):   ") + works + "\r\n";
  text += std::string("  XMS (05h/06h):      ") +
          (driver ? works : "not supported (no XMS driver)") + "\r\n";
  text += std::string("\r\nA20 is ") + state + " again, as on entry.\r\n";
  if (driver) {
    text +=
        "The BIOS, 8042 and port 92h tests went behind the XMS driver's back:\r\n"
        "its own A20 count is untouched by them.\r\n";
  }
  return text;
}

std::string DorvantPanel(const char* state) {
  return std::string(kDriverLines) + "A20 Status:\r\n  --> XMS:  " + state +
         "\r\n  --> Real: " + state + "\r\n  --> AT:   " + state + "\r\n  --> PS/2: " +
         state + "\r\n";
}

struct Command {
  const char* line;
  bool address_line;  // the output starts with DOSBox's XMS address line
  std::string rest;
  const char* exit_code;
};

void ExpectCommands(bool xms, const std::vector<Command>& commands) {
  std::vector<std::string> lines;
  for (const Command& command : commands) lines.push_back(command.line);
  peer_util::Session session = peer_util::RunInDosBox(xms, lines);
  ASSERT_EQ(session.harness_status, 0) << "DOSBox session failed:\n" << session.log;
  for (size_t n = 0; n < commands.size(); ++n) {
    SCOPED_TRACE("command " + std::to_string(n + 1) + ": " + commands[n].line);
    EXPECT_TRUE(session.have_output[n]);
    EXPECT_EQ(session.exit_code[n], commands[n].exit_code);
    std::string out = session.output[n];
    if (commands[n].address_line) {
      size_t end = out.find("\r\n");
      ASSERT_NE(end, std::string::npos) << out;
      EXPECT_TRUE(peer_util::IsAddressLine(out.substr(0, end))) << out.substr(0, end);
      out = out.substr(end + 2);
    }
    EXPECT_EQ(out, commands[n].rest);
  }
}

// 206 = 192 + 2 (8042) + 4 (port 92h) + 8 (XMS); 198 without the driver.
TEST_F(A20ScanPeer, WithDosBoxDriver) {
  ASSERT_TRUE(peer_util::ProgramBuilt("A20SCAN.EXE"));
  ExpectCommands(true, {
      {"A20SCAN.EXE", true, kDriverLines + Screen(true, false), "206"},
      {"TALMORE.EXE", false, "A20 Enabled: FALSE\r\n", "0"},
      {"DORVANT.EXE /AT /PS2", true, DorvantPanel("Disabled"), "0"},
      {"DORVANT.EXE E", true,
       std::string(kDriverLines) +
           "A20 Status:\r\n  --> XMS:  Disabled\r\n  --> Real: Disabled\r\n"
           "\r\nEnable A20\r\n\r\n"
           "A20 Status:\r\n  --> XMS:  Enabled\r\n  --> Real: Enabled\r\n"
           "A20 Status:\r\n  --> XMS:  Enabled\r\n  --> Real: Enabled\r\n",
       "0"},
      {"A20SCAN.EXE", true, kDriverLines + Screen(true, true), "206"},
      {"TALMORE.EXE", false, "A20 Enabled: TRUE\r\n", "0"},
      {"DORVANT.EXE /AT /PS2", true, DorvantPanel("Enabled"), "0"},
      {"A20SCAN.EXE /I", true,
       std::string(kDriverLines) +
           Screen(true, true).substr(0, Screen(true, true).find("\r\nMethods")),
       "0"},
  });
}

TEST_F(A20ScanPeer, WithoutXmsDriver) {
  ASSERT_TRUE(peer_util::ProgramBuilt("A20SCAN.EXE"));
  ExpectCommands(false, {
      {"A20SCAN.EXE", false, "No XMS Driver\r\n\r\n" + Screen(false, false), "198"},
      {"TALMORE.EXE", false, "A20 Enabled: FALSE\r\n", "0"},
      {"TALMORE.EXE E", false,
       "A20 Enabled: FALSE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n", "0"},
      {"A20SCAN.EXE", false, "No XMS Driver\r\n\r\n" + Screen(false, true), "198"},
      {"TALMORE.EXE", false, "A20 Enabled: TRUE\r\n", "0"},
      {"A20SCAN.EXE /?", false,
       "A20SCAN.EXE [/I]\r\n"
       "  A20 Switching Methods Scan\r\n"
       "  /I - Info Only, no tests\r\n"
       "  Exit code 192 + 1 BIOS, 2 8042, 4 port 92h, 8 XMS for each that works\r\n",
       "0"},
  });
}

}  // namespace
