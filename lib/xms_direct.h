// The direct-call variant of the XMS A20 wrappers (see xms.h): AH alone is
// loaded and the driver is called far at XmsEntry, with no register pack
// copied in or out, for timed loops where the wrapper's own cost counts.
// The same names, tests and error lines as the pack variant; a program that
// uses this variant includes this header (not xms.h) and says
//   using namespace XmsDirect;
#pragma once

#include "machine.h"

extern bool IgnoreErrors;  // defined with the pack variant's globals (xms.cpp)

namespace XmsDirect {

bool isXMSA20Enabled();
void XMSA20Enable();
void XMSA20Disable();

}  // namespace XmsDirect
