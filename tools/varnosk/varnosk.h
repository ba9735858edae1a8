// VARNOSK's test sequence, apart from its two measurements (speed.h).
#pragma once

// Clears ReverseOrder and IgnoreErrors, takes /R, /r, /I, /i from any
// position, reports the driver and, when there is one, runs the query
// measurement, the entry and switching checks in the chosen order and the
// change measurement. Without a driver only "No XMS Driver" is written.
void RunSpeedTest();

// One local enable (disable), then the XMS query and the memory probe,
// each with its warning when the line is not where the call should have
// left it.
void CheckAfterEnable();
void CheckAfterDisable();

// The program: ErrOutput first, then the help text or the test; exit code 0.
extern "C" void VarnoskMain();
