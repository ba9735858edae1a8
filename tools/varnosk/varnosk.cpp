// VARNOSK: the XMS speed test. How many A20 queries, and how many local
// enable/disable pairs, the XMS driver performs in 55 timer ticks, with a
// check between the two that the line really follows the calls.
//
//   VARNOSK [/R] [/I]
#include "args.h"
#include "console.h"
#include "err_output.h"
#include "machine.h"
#include "probes.h"
#include "register_pack.h"
#include "speed.h"
#include "varnosk.h"
#include "xms_direct.h"
#include "xms_report.h"

using namespace XmsDirect;

namespace {

void WriteHelp() {
  WriteLine("VARNOSK.EXE [/R] [/I]");
  WriteLine("  XMS A20 Line Functions Speed Test");
  WriteLine("  /R - Change Line Test Reverse Order (Disable then Enable)");
  WriteLine("  /I - Ignore Errors in Enable/Disable Functions");
}

// Every argument is looked at; repeats and order do not matter, and
// anything else (a later "/?" too) is passed over.
void ScanOptions() {
  ReverseOrder = SwitchGiven("/R");
  IgnoreErrors = SwitchGiven("/I");
}

}  // namespace

// Each check asks its source afresh: a driver may say one thing while the
// memory still wraps.
void CheckAfterEnable() {
  XMSA20Enable();
  if (!isXMSA20Enabled()) WriteLine("Warning: XMS A20 Line Disabled after enabling");
  if (!RealA20Enabled()) WriteLine("Warning: Real A20 Line Disabled after enabling");
}

void CheckAfterDisable() {
  XMSA20Disable();
  if (isXMSA20Enabled()) WriteLine("Warning: XMS A20 Line Enabled after disabling");
  if (RealA20Enabled()) WriteLine("Warning: Real A20 Line Enabled after disabling");
}

void RunSpeedTest() {
  ReverseOrder = false;
  IgnoreErrors = false;
  ScanOptions();

  RegisterPack pack;
  if (!ReportXmsDriver(pack)) return;
  WriteLineEnd();

  WriteLine("Query A20 Line Status Measurement");
  MeasureQuerySpeed();
  WriteLineEnd();

  // In direct order the line should be off on entry, in reverse order on;
  // then one switching call each way, away from that state and back.
  if (!ReverseOrder) {
    WriteLine("Direct Order Execution (Enable then Disable)");
    if (isXMSA20Enabled()) WriteLine("Warning: XMS A20 Line Enabled on enter");
    if (RealA20Enabled()) WriteLine("Warning: Real A20 Line Enabled on enter");
    CheckAfterEnable();
    CheckAfterDisable();
  } else {
    WriteLine("Reverse Order Execution (Disable then Enable)");
    if (!isXMSA20Enabled()) WriteLine("Warning: XMS A20 Line Disabled on enter");
    if (!RealA20Enabled()) WriteLine("Warning: Real A20 Line Disabled on enter");
    CheckAfterDisable();
    CheckAfterEnable();
  }

  WriteLine("Change A20 Line Measurement");
  MeasureChangeSpeed();
}

extern "C" void VarnoskMain() {
  SetUpErrOutput();
  if (HelpRequested()) {
    WriteHelp();
    ExitProgram(0);
  }
  RunSpeedTest();
  ExitProgram(0);
}
