#include "status_panel.h"

#include "args.h"
#include "console.h"
#include "hex_text.h"
#include "probes.h"
#include "xms.h"

const A20Labels DorvantLabels = {
    "  --> XMS:  ",
    "  --> Real: ",
    "  --> AT:   ",
    "  --> PS/2: ",
};

const A20Labels BelmiroLabels = {
    "  --> XMS A20 Line:  ",
    "  --> Real A20 Line: ",
    "  --> AT A20 Line:   ",
    "  --> PS/2 A20 Line: ",
};

namespace {

void Scan(A20Status& status, bool* info_only) {
  status.ShowAt = SwitchGiven("/AT");
  status.ShowPs2 = SwitchGiven("/PS2");
  if (info_only != 0) *info_only = SwitchGiven("/I");
}

}  // namespace

void ScanSwitches(A20Status& status) { Scan(status, 0); }

void ScanSwitches(A20Status& status, bool& InfoOnly) { Scan(status, &InfoOnly); }

// Every probe runs before any line of the panel is written, so a failing
// XMS query leaves no half panel behind.
void QueryA20Status(A20Status& status) {
  status.Real = RealA20Enabled();
  if (!XmsEntryIsNil()) status.Xms = isXMSA20Enabled();
  if (status.ShowPs2) status.Ps2 = Ps2A20Enabled();
  if (status.ShowAt) status.At = AtA20Enabled();
}

void PrintA20Status(const A20Status& status, const A20Labels& labels) {
  if (!XmsEntryIsNil()) WriteStatusLine(labels.Xms, status.Xms);
  WriteStatusLine(labels.Real, status.Real);
  if (status.ShowAt) WriteStatusLine(labels.At, status.At);
  if (status.ShowPs2) WriteStatusLine(labels.Ps2, status.Ps2);
}

void ShowA20Status(A20Status& status, const A20Labels& labels) {
  QueryA20Status(status);
  PrintA20Status(status, labels);
}

void ShowA20StatusWithHeading(A20Status& status) {
  QueryA20Status(status);
  WriteLine("A20 Status:");
  PrintA20Status(status, DorvantLabels);
}
