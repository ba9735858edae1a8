// KESTRIN.EXE in DOSBox, whose keyboard controller is a real peer of the
// model in sim/keyboard_controller.
//
// What DOSBox 0.74-3's 8042 answers (measured with small probe programs that
// logged every access):
//   - Status reads 1Ch when idle and 1Dh while an answer waits; the input
//     buffer never shows full, and every answer is there at the first read.
//   - D0h answers only the A20 bit: 00h or 02h. Bit 0, the reset line, reads
//     as 0 on a running machine, so the byte KESTRIN writes back with D1h is
//     03h or 01h (bit 0 kept at 1), never 02h or 00h.
//   - D1h switches the one A20 gate that port 92h also drives; a byte with
//     bit 0 clear does not reset DOSBox.
//   - Command 60h is taken; command 20h is not answered.
//   - Each answer raises IRQ 1 even with the command byte at 74h (a real
//     8042 does not), and the BIOS keyboard handler takes the answer 02h for
//     the make code of the key "1": each read that finds A20 on leaves a
//     "1" in the BIOS keyboard buffer. It does not change what KESTRIN
//     writes.
// So KESTRIN reports and switches in DOSBox as on a ready AT controller.

#include "peer_util.h"

namespace {

using peer_util::Step;

const std::string kFalse = "A20 Enabled: FALSE\r\n";
const std::string kTrue = "A20 Enabled: TRUE\r\n";
const std::string kEnabling = "Enabling Keyboard Controller A20 Line\r\n";
const std::string kDisabling = "Disabling Keyboard Controller A20 Line\r\n";

// TALMORE reads port 92h: in DOSBox the same gate as the 8042's bit 1.
const std::string kTalmoreFalse = "A20 Enabled: FALSE\r\n";
const std::string kTalmoreTrue = "A20 Enabled: TRUE\r\n";

class KestrinPeer : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!peer_util::DosBoxInstalled()) GTEST_SKIP() << "dosbox is not installed";
  }
};

// The session starts with A20 off; each row starts from the state the row
// above left.
TEST_P(KestrinPeer, SwitchesThroughTheOutputPort) {
  ASSERT_TRUE(peer_util::ProgramBuilt("KESTRIN.EXE"));
  ASSERT_TRUE(peer_util::ProgramBuilt("TALMORE.EXE"));
  const std::vector<Step> steps = {
      {"KESTRIN.EXE", kFalse},
      {"KESTRIN.EXE e", kFalse + kEnabling + kTrue + kTrue},
      // The gate is really on, and stays on after the program.
      {"TALMORE.EXE", kTalmoreTrue},
      {"KESTRIN.EXE", kTrue},
      // Words that only begin with a switch letter switch nothing.
      {"KESTRIN.EXE enable", kTrue},
      {"KESTRIN.EXE dis", kTrue},
      // Enabling an enabled gate still writes it and reports twice.
      {"KESTRIN.EXE E", kTrue + kEnabling + kTrue + kTrue},
      // Only the first argument counts.
      {"KESTRIN.EXE x d", kTrue},
      {"KESTRIN.EXE d", kTrue + kDisabling + kFalse + kFalse},
      {"TALMORE.EXE", kTalmoreFalse},
      {"KESTRIN.EXE D e", kFalse + kDisabling + kFalse + kFalse},
      {"KESTRIN.EXE /E", kFalse},
      // The 8042 shows a gate that port 92h switched, and switches it back.
      {"TALMORE.EXE E", kTalmoreFalse + "\r\nEnable A20\r\n\r\n" + kTalmoreTrue},
      {"KESTRIN.EXE", kTrue},
      {"KESTRIN.EXE\tD", kTrue + kDisabling + kFalse + kFalse},
      {"TALMORE.EXE", kTalmoreFalse},
  };
  peer_util::ExpectSession(GetParam(), steps);
}

INSTANTIATE_TEST_SUITE_P(DosBox, KestrinPeer, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return std::string(row.param ? "XmsOn" : "XmsOff");
                         });

}  // namespace
