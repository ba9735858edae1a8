// Peer runs: the shipped .EXE files in DOSBox, a real DOS with its own port 92h,
// keyboard controller and XMS driver.
//
// Every session goes through dosbox_run.sh: one headless DOSBox, the command lines
// run one after the other, each with standard output redirected to a file on the
// emulated drive, and each exit code read back with IF ERRORLEVEL. The hardware
// state carries over from one command to the next, as it does on a real PC, so a
// session table is read top to bottom.
//
// What DOSBox 0.74 shows the programs (measured with probe programs):
//   - A20 is off when the session starts, with and without the XMS driver.
//   - Port 92h reads 00h at start and gives back every bit written, except that a
//     write with bit 0 set ends DOSBox ("CPU reset via port 0x92 not supported").
//     Bit 1 is the A20 gate, and the memory wrap at FFFF:0010 follows it.
//   - The 8042 output port (D0h) reads 00h or 02h: only the A20 bit. D1h switches
//     the same single gate as port 92h; a cleared bit 0 does not reset.
//   - The gate keeps its state when a program ends.
//
// Only standard output is captured: COMMAND.COM cannot redirect standard error.

#include "peer_util.h"

namespace {

using peer_util::Step;

class PeerTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!peer_util::DosBoxInstalled()) GTEST_SKIP() << "dosbox is not installed";
  }
};

// TALMORE over DOSBox's port 92h. The session starts with A20 off; each row
// starts from the state the row above left.
TEST_P(PeerTest, TalmoreSwitchesPort92) {
    ASSERT_TRUE(peer_util::ProgramBuilt("TALMORE.EXE"));

    const std::vector<Step> steps = {
        {"TALMORE.EXE", "A20 Enabled: FALSE\r\n"},
        {"TALMORE.EXE E", "A20 Enabled: FALSE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n"},
        // The gate stays where the last program left it.
        {"TALMORE.EXE", "A20 Enabled: TRUE\r\n"},
        // Enabling an enabled gate still announces, writes and reports.
        {"TALMORE.EXE enable", "A20 Enabled: TRUE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n"},
        // Only the first argument counts.
        {"TALMORE.EXE x D", "A20 Enabled: TRUE\r\n"},
        {"TALMORE.EXE D", "A20 Enabled: TRUE\r\n\r\nDisable A20\r\n\r\nA20 Enabled: FALSE\r\n"},
        {"TALMORE.EXE", "A20 Enabled: FALSE\r\n"},
        // The first character decides, and "/" is no letter.
        {"TALMORE.EXE /E", "A20 Enabled: FALSE\r\n"},
        // A tab separates words as a blank does.
        {"TALMORE.EXE\te x", "A20 Enabled: FALSE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n"},
        {"TALMORE.EXE Disable", "A20 Enabled: TRUE\r\n\r\nDisable A20\r\n\r\nA20 Enabled: FALSE\r\n"},
        {"TALMORE.EXE d", "A20 Enabled: FALSE\r\n\r\nDisable A20\r\n\r\nA20 Enabled: FALSE\r\n"},
    };
    peer_util::ExpectSession(GetParam(), steps);
}

INSTANTIATE_TEST_SUITE_P(DosBox, PeerTest,
                         ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return std::string(row.param ? "XmsOn" : "XmsOff");
                         });

}  // namespace
