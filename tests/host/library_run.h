// Runs a piece of library code, rather than a whole program, on a simulated
// PC built from a machine description: the machine services act on that PC,
// every library global starts zeroed, and an ExitProgram inside the code
// ends the run as it would end a program.
#pragma once

#include <functional>
#include <string>

#include "harness.h"

// Builds the machine (a description the parser refuses fails the test),
// gives it the command line, then runs body on it.
void RunLibrary(HostRun& run, const std::string& description,
                const std::vector<std::string>& words, const std::function<void()>& body);
