// The A20 status panel: one line per source, XMS driver and memory always
// (XMS only when a driver was found), the 8042 and port 92h on request.
#pragma once

struct A20Status {
  bool Xms;      // function 07h, filled only when XmsEntry is not nil
  bool Real;     // RealA20Enabled, always filled
  bool At;       // AtA20Enabled, filled only with ShowAt
  bool Ps2;      // Ps2A20Enabled, filled only with ShowPs2
  bool ShowAt;   // "/AT" or "/at" was given
  bool ShowPs2;  // "/PS2" or "/ps2" was given
};

// The texts written in front of the status words. Within a set all four
// have one length, so the words start in one column.
struct A20Labels {
  const char* Xms;
  const char* Real;
  const char* At;
  const char* Ps2;
};

extern const A20Labels DorvantLabels;  // "  --> XMS:  " ...
extern const A20Labels BelmiroLabels;  // "  --> XMS A20 Line:  " ...

// Clears the switches, then compares every argument as a whole, case-
// sensitively, with "/AT", "/at", "/PS2", "/ps2" (and, in the second form,
// "/I", "/i" for InfoOnly). Anything else is passed over.
void ScanSwitches(A20Status& status);
void ScanSwitches(A20Status& status, bool& InfoOnly);

// Probes in this order: Real, XMS (with a driver), PS/2 (ShowPs2), AT
// (ShowAt). A failing XMS query ends the program here, before any line.
void QueryA20Status(A20Status& status);
// Lines in this order: XMS (with a driver), Real, AT, PS/2.
void PrintA20Status(const A20Status& status, const A20Labels& labels);
void ShowA20Status(A20Status& status, const A20Labels& labels);
// DORVANT's panel: every probe, then "A20 Status:", then its lines.
void ShowA20StatusWithHeading(A20Status& status);
