// DORVANT: reports the XMS driver and the A20 line from every requested
// source, and locally enables or disables A20 through the XMS driver when
// the first argument begins with E or D.
//
//   DORVANT [E[nable]|D[isable]] [/PS2] [/AT]
#include "args.h"
#include "clear_bytes.h"
#include "console.h"
#include "machine.h"
#include "register_pack.h"
#include "status_panel.h"
#include "xms.h"
#include "xms_report.h"

namespace {

void WriteHelp() {
  WriteLine("DORVANT.EXE [E[nable]|D[isable]] [/PS2] [/AT]");
  WriteLine("  A20 Line XMS Local Enable/Disable/Status");
  WriteLine("  /PS2 - PS/2 Control Info (Port 92h)");
  WriteLine("  /AT - AT Control Info (Keyboard Controller)");
}

// The message stands on the screen before the driver is called, so it is
// there also when the call fails and ends the run.
void Switch(A20Status& status, bool enable) {
  WriteLineEnd();
  WriteLine(enable ? "Enable A20" : "Disable A20");
  WriteLineEnd();
  if (enable) {
    XMSA20Enable();
  } else {
    XMSA20Disable();
  }
  ShowA20StatusWithHeading(status);
  ShowA20StatusWithHeading(status);
}

}  // namespace

extern "C" void DorvantMain() {
  if (HelpRequested()) {
    WriteHelp();
    ExitProgram(0);
  }

  A20Status status;
  ClearBytes(&status, sizeof status);
  ScanSwitches(status);

  RegisterPack pack;
  if (!ReportXmsDriver(pack)) {
    ShowA20Status(status, DorvantLabels);
    ExitProgram(0);
  }
  WriteLineEnd();
  ShowA20StatusWithHeading(status);

  if (ArgCount() == 0) ExitProgram(0);
  // Only the first character of the first argument asks for a switch.
  char action = UpperCase(Arg(1).chars[0]);
  if (action == 'E' || action == 'D') Switch(status, action == 'E');
  ExitProgram(0);
}
