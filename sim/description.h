// The textual machine description: one set of options that sets up a
// simulated PC for the tests, the rig and the command line alike, e.g.
// "--port92=absent --a20=on".
#pragma once

#include <string>
#include <vector>

#include "pc.h"

namespace sim {

// Applies one option to the PC. Returns false, with a message, for an option
// it does not know or a value it cannot take.
bool ApplyMachineOption(Pc& pc, const std::string& option, std::string* error);

// Resets the PC to the default machine, then applies every option of a
// blank-separated description.
bool BuildMachine(Pc& pc, const std::string& description, std::string* error);
bool BuildMachine(Pc& pc, const std::vector<std::string>& options,
                  std::string* error);

// One line per option, for usage texts.
std::string MachineOptionsHelp();

}  // namespace sim
