#include "xms_report.h"

#include "clear_bytes.h"
#include "console.h"
#include "gates.h"
#include "hex_text.h"
#include "machine.h"
#include "xms.h"

namespace {

// DOS multiplex interrupt, XMS functions: AH = 43h.
const uint8_t kMultiplexInterrupt = 0x2F;
const uint16_t kXmsInstallationCheck = 0x4300;
const uint16_t kXmsGetEntryAddress = 0x4310;
const uint8_t kXmsInstalled = 0x80;  // AL after the installation check

// Function 00h, DX: the high memory area exists.
const uint16_t kHmaPresent = 0x0001;

void NoDriver() {
  WriteLine("No XMS Driver");
  XmsEntry.offset = 0;
  XmsEntry.segment = 0;
}

void WriteVersionLines(const RegisterPack& pack) {
  WriteText("XMS Version: ");
  WriteText(HexByte(pack.AH).chars);
  WriteText(".");
  WriteText(HexByte(pack.AL).chars);
  WriteText("h (");
  WriteDecimal(pack.AH);
  WriteText(".");
  WriteDecimal(pack.AL);
  WriteLine(")");

  WriteText("Driver Version: ");
  WriteDecimal(pack.BH);
  WriteText(".");
  WriteDecimal(pack.BL);
  WriteText(" (");
  WriteText(HexByte(pack.BH).chars);
  WriteText(".");
  WriteText(HexByte(pack.BL).chars);
  WriteLine("h)");

  WriteText("HMA: ");
  WriteLine(pack.DX == kHmaPresent ? "Present" : "Absent");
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
  WriteText("XMS Function Addr: ");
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
