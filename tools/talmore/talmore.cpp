// TALMORE: reports and switches A20 through port 92h, the PS/2 System
// Control Port A.
#include "args.h"
#include "console.h"
#include "machine.h"
#include "port92_gate.h"

namespace {

const char kStatusLabel[] = "A20 Enabled: ";

void WriteStatusLine() {
  WriteText(kStatusLabel);
  WriteLine((PortIn(kPort92) & kPort92A20) != 0 ? "TRUE" : "FALSE");
}

}  // namespace

extern "C" void TalmoreMain() {
  WriteStatusLine();
  if (ArgCount() < 1) ExitProgram(0);
  char letter = UpperCase(Arg(1).chars[0]);
  if (letter == 'E') {
    WriteLineEnd();
    WriteLine("Enable A20");
    WriteLineEnd();
    Port92SetA20(true);
  } else if (letter == 'D') {
    WriteLineEnd();
    WriteLine("Disable A20");
    WriteLineEnd();
    Port92SetA20(false);
  } else {
    ExitProgram(0);
  }
  WriteStatusLine();
  ExitProgram(0);
}
