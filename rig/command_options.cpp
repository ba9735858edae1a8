#include "command_options.h"

#include "parse.h"

namespace rig {

namespace {

using Value = const std::string&;

// The dearest instruction the rig takes. The BIOS clock ticks between
// instructions, at most once: a dearer one would let the clock count
// several ticks while one instruction runs, which no PC does, and the
// clock serves every tick one by one, so a run at some days per
// instruction takes minutes and one near 2^64 never ends (the clock wraps).
constexpr uint64_t kInstructionMaxNs = sim::kTickPeriodNs;

std::vector<RigCommandOption> MakeRows() {
  const RigOptions defaults;
  const std::string instruction_range = "from 0 to " + std::to_string(kInstructionMaxNs);
  return {
      {{"--count", "",
        "(rig only) report the instructions executed, split into the program, the driver "
        "stub and the BIOS/DOS stand-ins, and how many of them an 8086 lacks"},
       [](RigCommandOptions& options, Value) {
         options.count = true;
         return true;
       }},
      {{"--state", "", "(rig only) report the machine and the registers after the run"},
       [](RigCommandOptions& options, Value) {
         options.state = true;
         return true;
       }},
      {{"--budget", "N",
        "(rig only) instructions before a run is stopped (default " +
            std::to_string(defaults.instruction_budget) + ")"},
       [](RigCommandOptions& options, Value v) {
         return sim::ParseDecimal(v, &options.run.instruction_budget);
       }},
      {{"--instruction-ns", "N",
        "(rig only) virtual time per instruction (default " +
            std::to_string(defaults.instruction_ns) + "), " + instruction_range +
            " (one tick of the BIOS clock)"},
       [](RigCommandOptions& options, Value v) {
         return sim::ParseDecimal(v, kInstructionMaxNs, &options.run.instruction_ns);
       },
       instruction_range},
  };
}

}  // namespace

const std::vector<RigCommandOption>& RigCommandOptionRows() {
  static const std::vector<RigCommandOption> rows = MakeRows();
  return rows;
}

}  // namespace rig
