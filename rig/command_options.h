// The rig's own options on a20rig-run's command line: how far a run may go,
// what an instruction costs, and the reports after it. Each is one row
// (its name, values, help and parser), listed in the help and the README's
// options table after the machine options.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "description.h"
#include "rig.h"

namespace rig {

struct RigCommandOptions {
  RigOptions run;      // --budget, --instruction-ns
  bool count = false;  // --count: the instructions by place
  bool state = false;  // --state: the machine and the registers
};

struct RigCommandOption {
  sim::OptionHelp text;  // values empty: a flag
  // Takes the value after "=" (empty for a flag); false for one it cannot.
  std::function<bool(RigCommandOptions& options, const std::string& value)> apply;
  // The values a bounded number may take ("from 0 to 54925493"), said with
  // a value it refuses; empty for the others.
  std::string range = "";
};

const std::vector<RigCommandOption>& RigCommandOptionRows();

}  // namespace rig
