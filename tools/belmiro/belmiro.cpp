// BELMIRO: reports the XMS driver and the A20 line on entry, then locally
// enables and disables A20 through the driver, in the order that moves the
// line away from its entry state and back, and shows every source after
// each call and again after a pause of 55 timer ticks.
//
//   BELMIRO [/PS2] [/AT] [/I]
#include "belmiro.h"

#include "args.h"
#include "clear_bytes.h"
#include "console.h"
#include "gates.h"
#include "hex_text.h"
#include "machine.h"
#include "register_pack.h"
#include "status_panel.h"
#include "xms.h"
#include "xms_functions.h"
#include "xms_report.h"

namespace belmiro {

const char kEnablingLabel[] = "Local Enabling: ";
const char kDisablingLabel[] = "Local Disabling: ";

namespace {

const uint32_t kPauseSeconds = 3;

void WriteHelp() {
  WriteLine("BELMIRO.EXE [/PS2] [/AT] [/I]");
  WriteLine("  A20 Line Test");
  WriteLine("  /PS2 - PS/2 Control Info (Port 92h)");
  WriteLine("  /AT - AT Control Info (Keyboard Controller)");
  WriteLine("  /I - Info Only, no tests");
}

// The tick count as a count since the start of the pause's day.
uint32_t TicksSinceStartDay(uint32_t start) { return TicksFromStartDay(start, ReadTickCount()); }

}  // namespace

void WaitThreeSeconds() {
  WriteDecimal(kPauseSeconds);
  WriteLine(" Seconds Wait...");
  uint32_t start = ReadTickCount();
  int32_t deadline = int32_t(start + kPauseTicks);
  // Compared before the first halt: a count already there ends the pause
  // at once. Any interrupt ends a halt, so the count is tested after each.
  while (int32_t(TicksSinceStartDay(start)) < deadline) HaltUntilInterrupt();
}

void RunLocalTest(const char* label, uint8_t function, RegisterPack& pack,
                  A20Status& status) {
  // The label stands on the screen before the driver is called.
  WriteText(label);
  pack.AH = function;
  XmsCall(pack);
  // Success is exactly that word in AX; BL holds an error code only
  // otherwise.
  if (pack.AX != kXmsSuccess) {
    WriteText("Error: ");
    WriteText(HexByte(pack.BL).chars);
    WriteLine("h");
    return;
  }
  // Every probe runs before "Success": a failing query continues the
  // label's line with its own error and ends the run there.
  QueryA20Status(status);
  WriteLine("Success");
  PrintA20Status(status, BelmiroLabels);
  WaitThreeSeconds();
  ShowA20Status(status, BelmiroLabels);
}

}  // namespace belmiro

extern "C" void BelmiroMain() {
  using namespace belmiro;

  if (HelpRequested()) {
    WriteHelp();
    ExitProgram(0);
  }

  A20Status status;
  ClearBytes(&status, sizeof status);
  bool InfoOnly = false;
  ScanSwitches(status, InfoOnly);

  // The program's only pack: the report fills it, both tests reuse it.
  RegisterPack pack;
  if (!ReportXmsDriver(pack)) {
    ShowA20Status(status, BelmiroLabels);
    ExitProgram(0);
  }
  WriteLine("On Enter");
  ShowA20Status(status, BelmiroLabels);
  if (InfoOnly) ExitProgram(0);

  // Away from the entry state first, then back.
  if (isXMSA20Enabled()) {
    RunLocalTest(kDisablingLabel, kXmsLocalDisableA20, pack, status);
    RunLocalTest(kEnablingLabel, kXmsLocalEnableA20, pack, status);
  } else {
    RunLocalTest(kEnablingLabel, kXmsLocalEnableA20, pack, status);
    RunLocalTest(kDisablingLabel, kXmsLocalDisableA20, pack, status);
  }
  ExitProgram(0);
}
