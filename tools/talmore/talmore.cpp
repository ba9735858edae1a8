// TALMORE: reports and switches A20 through port 92h, the PS/2 System
// Control Port A.
#include "args.h"
#include "console.h"
#include "machine.h"

namespace {

constexpr uint16_t kPort92 = 0x92;
constexpr uint8_t kPort92A20 = 0x02;
// Bit 0 is the fast processor reset: a 1 written there resets the machine.
// Some chipsets and emulators read it back as 1 (an absent port reads FFh),
// so the byte written back always has it clear.
constexpr uint8_t kPort92Reset = 0x01;

void WriteStatusLine() {
  WriteText("A20 Enabled: ");
  WriteLine((PortIn(kPort92) & kPort92A20) != 0 ? "TRUE" : "FALSE");
}

void SwitchPort92(bool enable) {
  uint8_t value = PortIn(kPort92);
  value = enable ? uint8_t(value | kPort92A20) : uint8_t(value & ~kPort92A20);
  PortOut(kPort92, uint8_t(value & ~kPort92Reset));
}

}  // namespace

extern "C" void TalmoreMain() {
  WriteStatusLine();
  if (ArgCount() < 1) ExitProgram(0);
  char letter = UpperCase(Arg(1).chars[0]);
  if (letter == 'E') {
    WriteText("\r\nEnable A20\r\n");
    WriteLineEnd();
    SwitchPort92(true);
  } else if (letter == 'D') {
    WriteText("\r\nDisable A20\r\n");
    WriteLineEnd();
    SwitchPort92(false);
  } else {
    ExitProgram(0);
  }
  WriteStatusLine();
  ExitProgram(0);
}
