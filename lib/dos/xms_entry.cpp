// The XMS driver's entry point, nil until the driver report has found one.
// Its own unit, linked only into programs that call the driver.
#include "machine.h"

FarAddress XmsEntry = {0, 0};
