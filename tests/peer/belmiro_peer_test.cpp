// BELMIRO.EXE in DOSBox, with DOSBox's own XMS driver and without it.
//
// What DOSBox 0.74's XMS driver answers (measured, see also the DORVANT
// peer test): the entry lies in DOSBox's own memory (C83F:0010 with the
// harness's machine, so only the address line's form is checked), XMS 3.00,
// revision 3.01, DX = 0000h ("HMA: Absent"); A20 is off when the session
// starts; 05h and 06h succeed and switch the one gate that the memory,
// port 92h and the 8042's D0h answer (only bit 1 of it) all show, at once
// and without a local count; 07h reports that gate. So every test passes
// and every source agrees after each call and after each pause.
//
// Each BELMIRO run that tests waits twice for 55 ticks of DOSBox's clock,
// about three seconds each: the sessions are kept short.
#include <string>
#include <vector>

#include "peer_util.h"

namespace {

// The report after the address line, and BELMIRO's "On Enter".
const char kDriverLines[] =
    "XMS Version: 03.00h (3.0)\r\n"
    "Driver Version: 3.1 (03.01h)\r\n"
    "HMA: Absent\r\n"
    "On Enter\r\n";

const char kWait[] = "3 Seconds Wait...\r\n";
const char kOn[] = "Enabled";
const char kOff[] = "Disabled";

// BELMIRO's panel: the XMS line only with a driver, AT and PS/2 on request.
std::string Panel(const char* state, bool xms, bool at, bool ps2) {
  std::string text;
  if (xms) text += std::string("  --> XMS A20 Line:  ") + state + "\r\n";
  text += std::string("  --> Real A20 Line: ") + state + "\r\n";
  if (at) text += std::string("  --> AT A20 Line:   ") + state + "\r\n";
  if (ps2) text += std::string("  --> PS/2 A20 Line: ") + state + "\r\n";
  return text;
}

// A test that passes with the line following the call: the panel at once
// and again after the pause, the same in both.
std::string Passed(const char* label, const std::string& panel) {
  return std::string(label) + "Success\r\n" + panel + kWait + panel;
}

class BelmiroPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer_util::DosBoxInstalled()) GTEST_SKIP() << "dosbox is not installed";
  }
};

const char kEnabling[] = "Local Enabling: ";
const char kDisabling[] = "Local Disabling: ";

TEST_F(BelmiroPeer, WithDosBoxDriver) {
  ASSERT_TRUE(peer_util::ProgramBuilt("BELMIRO.EXE"));
  ASSERT_TRUE(peer_util::ProgramBuilt("TALMORE.EXE"));
  const std::string off = Panel(kOff, true, false, false);
  const std::string on = Panel(kOn, true, false, false);
  const std::string off_all = Panel(kOff, true, true, true);
  const std::string on_all = Panel(kOn, true, true, true);
  peer_util::ExpectXmsSession(true, {
      // A20 off on entry: enable first, then disable; the line ends off.
      {"BELMIRO.EXE", true,
       kDriverLines + off + Passed(kEnabling, on) + Passed(kDisabling, off)},
      {"BELMIRO.EXE /I", true, kDriverLines + off},
      // The 8042 and port 92h follow every call.
      {"BELMIRO.EXE /AT /PS2", true,
       kDriverLines + off_all + Passed(kEnabling, on_all) + Passed(kDisabling, off_all)},
      // Switched on through port 92h: disable first, then enable.
      {"TALMORE.EXE E", false,
       "A20 Enabled: FALSE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n"},
      {"BELMIRO.EXE /ps2", true,
       kDriverLines + Panel(kOn, true, false, true) +
           Passed(kDisabling, Panel(kOff, true, false, true)) +
           Passed(kEnabling, Panel(kOn, true, false, true))},
      {"BELMIRO.EXE /i /at", true, kDriverLines + Panel(kOn, true, true, false)},
      {"BELMIRO.EXE /?", false,
       "BELMIRO.EXE [/PS2] [/AT] [/I]\r\n"
       "  A20 Line Test\r\n"
       "  /PS2 - PS/2 Control Info (Port 92h)\r\n"
       "  /AT - AT Control Info (Keyboard Controller)\r\n"
       "  /I - Info Only, no tests\r\n"},
  });
}

TEST_F(BelmiroPeer, WithoutXmsDriver) {
  ASSERT_TRUE(peer_util::ProgramBuilt("BELMIRO.EXE"));
  ASSERT_TRUE(peer_util::ProgramBuilt("TALMORE.EXE"));
  const std::string no_driver = "No XMS Driver\r\n";
  peer_util::ExpectXmsSession(false, {
      {"BELMIRO.EXE", false, no_driver + Panel(kOff, false, false, false)},
      // No "On Enter" and no tests, whatever the switches.
      {"BELMIRO.EXE /I", false, no_driver + Panel(kOff, false, false, false)},
      {"BELMIRO.EXE /AT /PS2", false, no_driver + Panel(kOff, false, true, true)},
      {"TALMORE.EXE E", false,
       "A20 Enabled: FALSE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n"},
      {"BELMIRO.EXE /ps2 /at", false, no_driver + Panel(kOn, false, true, true)},
  });
}

}  // namespace
