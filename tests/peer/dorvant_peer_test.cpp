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
#include <string>
#include <vector>

#include "peer_util.h"

namespace {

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
  peer_util::ExpectXmsSession(true, {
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
  peer_util::ExpectXmsSession(false, {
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
