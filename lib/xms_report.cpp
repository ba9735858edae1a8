#include "xms_report.h"

#include "clear_bytes.h"
#include "console.h"
#include "gates.h"
#include "hex_text.h"
#include "machine.h"
#include "xms.h"

namespace {

// The report's words (also read back from screens by the peer report).
const char kNoDriverText[] = "No XMS Driver";
const char kEntryLabel[] = "XMS Function Addr: ";
const char kVersionLabel[] = "XMS Version: ";
const char kRevisionLabel[] = "Driver Version: ";
const char kHmaLabel[] = "HMA: ";
const char kHmaPresentText[] = "Present";
const char kHmaAbsentText[] = "Absent";

void NoDriver() {
  WriteLine(kNoDriverText);
  XmsEntry.offset = 0;
  XmsEntry.segment = 0;
}

void WriteVersionLines(const RegisterPack& pack) {
  WriteText(kVersionLabel);
  WriteText(HexByte(pack.AH).chars);
  WriteText(".");
  WriteText(HexByte(pack.AL).chars);
  WriteText("h (");
  WriteDecimal(pack.AH);
  WriteText(".");
  WriteDecimal(pack.AL);
  WriteLine(")");

  WriteText(kRevisionLabel);
  WriteDecimal(pack.BH);
  WriteText(".");
  WriteDecimal(pack.BL);
  WriteText(" (");
  WriteText(HexByte(pack.BH).chars);
  WriteText(".");
  WriteText(HexByte(pack.BL).chars);
  WriteLine("h)");

  WriteText(kHmaLabel);
  WriteLine(pack.DX == kXmsHmaPresent ? kHmaPresentText : kHmaAbsentText);
}

}  // namespace

bool ReportXmsDriver(RegisterPack& pack) {
  ClearBytes(&pack, sizeof pack);
  pack.AX = kXmsInstallationCheck;
  CallInterrupt(kMultiplexInterrupt, pack);
  if (pack.AL != kXmsInstalled) {
    NoDriver();
    return false;
  }

  // Only AX changes: the handler gets the fields the check left.
  pack.AX = kXmsGetEntryAddress;
  CallInterrupt(kMultiplexInterrupt, pack);
  XmsEntry.offset = pack.BX;
  XmsEntry.segment = pack.ES;
  WriteText(kEntryLabel);
  WriteText(HexWord(pack.ES).chars);
  WriteText(":");
  WriteText(HexWord(pack.BX).chars);
  WriteLineEnd();
  if (XmsEntryIsNil()) {
    NoDriver();
    return false;
  }

  // Only AH changes: AL still holds what the entry-address call left.
  pack.AH = kXmsGetVersion;
  XmsCall(pack);
  WriteVersionLines(pack);
  return true;
}
