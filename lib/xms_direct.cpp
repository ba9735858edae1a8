#include "xms_direct.h"

#include "xms.h"

namespace XmsDirect {

bool isXMSA20Enabled() { return JudgeA20Query(XmsDirectCall(kXmsQueryA20)); }

void XMSA20Enable() { JudgeA20Switch(kEnableErrorText, XmsDirectCall(kXmsLocalEnableA20)); }

void XMSA20Disable() {
  JudgeA20Switch(kDisableErrorText, XmsDirectCall(kXmsLocalDisableA20));
}

}  // namespace XmsDirect
