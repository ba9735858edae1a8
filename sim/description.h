// The textual machine description: one set of options that sets up a
// simulated PC for the tests, the rig and the command line alike, e.g.
// "--port92=absent --a20=on".
//
// Every option is one row of the table in description.cpp: its name, the
// values it takes, its help text and its parser. The parser, the usage
// texts of the run commands and the README's options table all come from
// that row (a test holds the README against it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pc.h"

namespace sim {

// One option as its help shows it: "  --NAME=VALUES  HELP" ("  --NAME  HELP"
// for a flag, whose values are empty).
struct OptionHelp {
  std::string name;    // "--port92"
  std::string values;  // what follows "=": "present|absent|readonly|HEX"
  std::string help;    // what it sets, in plain text
};

struct MachineOption {
  OptionHelp text;
  // Sets the PC up as the value says; false for a value it cannot take.
  std::function<bool(Pc& pc, const std::string& value)> apply;
};

// Every machine option, in the order the help lists them. Each row's
// accepted words, its values text and the default its help names come from
// one list and from the PC as ResetPc builds it.
const std::vector<MachineOption>& MachineOptions();

// Applies one option to the PC. Returns false, with a message, for an option
// it does not know or a value it cannot take.
bool ApplyMachineOption(Pc& pc, const std::string& option, std::string* error);

// Resets the PC to the default machine, then applies every option of a
// blank-separated description.
bool BuildMachine(Pc& pc, const std::string& description, std::string* error);
bool BuildMachine(Pc& pc, const std::vector<std::string>& options,
                  std::string* error);

// Usage text: one entry per option, long help wrapped.
std::string FormatOptionHelp(const OptionHelp& option);
std::string MachineOptionsHelp();

}  // namespace sim
