#include "xms_direct.h"

#include "xms.h"

namespace XmsDirect {

bool isXMSA20Enabled() { return JudgeA20Query(XmsDirectCall(kXmsQueryA20)); }

void XMSA20Enable() { JudgeA20Switch(kEnableErrorText, XmsDirectCall(kXmsLocalEnableA20)); }

void XMSA20Disable() {
  JudgeA20Switch(kDisableErrorText, XmsDirectCall(kXmsLocalDisableA20));
}

// Reached only with BL not 00h, which the query always reports.
void QueryFailed(uint16_t bx) {
  XmsCallsDone();
  ReportXmsError(kQueryErrorText, uint8_t(bx));
}

// Reached only with AX not 0001h: the switch failed.
void EnableFailed(uint16_t bx) {
  XmsCallsDone();
  if (!IgnoreErrors) ReportXmsError(kEnableErrorText, uint8_t(bx));
}

void DisableFailed(uint16_t bx) {
  XmsCallsDone();
  if (!IgnoreErrors) ReportXmsError(kDisableErrorText, uint8_t(bx));
}

}  // namespace XmsDirect
