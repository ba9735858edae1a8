#include "xms.h"

#include "clear_bytes.h"
#include "console.h"
#include "gates.h"
#include "hex_text.h"

FarAddress XmsEntry = {0, 0};
bool IgnoreErrors = false;

const char kQueryErrorText[] = "isXMSA20Enabled Error: ";
const char kEnableErrorText[] = "XMSA20Enable Error: ";
const char kDisableErrorText[] = "XMSA20Disable Error: ";

// Only AH carries input; the pack starts zeroed anyway so that every call
// hands the driver the same bytes.
XmsAnswer CallXmsFunction(uint8_t function) {
  RegisterPack pack;
  ClearBytes(&pack, sizeof pack);
  pack.AH = function;
  XmsCall(pack);
  XmsAnswer answer = {pack.AX, pack.BL};
  return answer;
}

bool XmsEntryIsNil() { return XmsEntry.offset == 0 && XmsEntry.segment == 0; }

void ReportXmsError(const char* message, uint8_t code) {
  WriteText(message);
  WriteText(HexByte(code).chars);
  WriteLine("h");
  ExitProgram(0);
}

// The error code is judged first and on its own byte: a driver may leave
// anything in AX when it fails.
bool JudgeA20Query(XmsAnswer answer) {
  if (answer.BL != 0x00) ReportXmsError(kQueryErrorText, answer.BL);
  return answer.AX != 0x0000;
}

// On success BL is undefined, so only AX counts.
void JudgeA20Switch(const char* message, XmsAnswer answer) {
  if (answer.AX == kXmsSuccess) return;
  if (IgnoreErrors) return;
  ReportXmsError(message, answer.BL);
}

bool isXMSA20Enabled() { return JudgeA20Query(CallXmsFunction(kXmsQueryA20)); }

void XMSA20Enable() {
  JudgeA20Switch(kEnableErrorText, CallXmsFunction(kXmsLocalEnableA20));
}

void XMSA20Disable() {
  JudgeA20Switch(kDisableErrorText, CallXmsFunction(kXmsLocalDisableA20));
}
