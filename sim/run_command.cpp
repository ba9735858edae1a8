#include "run_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "parse.h"
#include "run_output.h"

namespace sim {

namespace {

using Value = const std::string&;

// The dearest instruction the rig takes. The BIOS clock ticks between
// instructions, at most once: a dearer one would let the clock count
// several ticks while one instruction runs, which no PC does, and the
// clock serves every tick one by one, so a run at some days per
// instruction takes minutes and one near 2^64 never ends (the clock wraps).
constexpr uint64_t kInstructionMaxNs = kTickPeriodNs;

std::vector<RunOption> MakeRunOptions() {
  const RigLimits defaults;
  return {
      {{"--trace", "FILE",
        "(command line only) write every port access to FILE, one a line (out 64h=D1h); "
        "those of the XMS driver's and the BIOS's own code begin with xms and bios"},
       false,
       [](RunCommand& command, Value v) {
         command.trace_file = v;
         return !v.empty();
       }},
      {{"--count", "",
        "(rig only) report the instructions executed, split into the program, the driver "
        "stub and the BIOS/DOS stand-ins, and how many of them an 8086 lacks"},
       true,
       [](RunCommand& command, Value) {
         command.count = true;
         return true;
       }},
      {{"--state", "", "(rig only) report the machine and the registers after the run"},
       true,
       [](RunCommand& command, Value) {
         command.state = true;
         return true;
       }},
      {{"--budget", "N",
        "(rig only) instructions before a run is stopped (default " +
            std::to_string(defaults.instruction_budget) + ")"},
       true,
       [](RunCommand& command, Value v) {
         return ParseDecimal(v, &command.limits.instruction_budget);
       }},
      {{"--instruction-ns", "N",
        "(rig only) virtual time per instruction (default " +
            std::to_string(defaults.instruction_ns) + "), from 0 to " +
            std::to_string(kInstructionMaxNs) + " (one tick of the BIOS clock)"},
       true,
       [](RunCommand& command, Value v) {
         return ParseDecimal(v, kInstructionMaxNs, &command.limits.instruction_ns);
       }},
  };
}

enum class Parsed { Run, Help, Error };

// The options up to the first word that does not begin with "--", then
// PROGRAM and its words. A word no run option names is a machine option,
// which BuildMachine judges.
Parsed Parse(int argc, char** argv, bool rig, RunCommand* command, std::string* error) {
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    std::string option = argv[i];
    if (option == "--help") return Parsed::Help;
    size_t equals = option.find('=');
    std::string name = option.substr(0, equals);
    std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
    const RunOption* row = nullptr;
    for (const RunOption& candidate : RunOptions()) {
      if (candidate.text.name == name && (rig || !candidate.rig_only)) row = &candidate;
    }
    if (row == nullptr) {
      command->machine.push_back(option);
      continue;
    }
    bool flag = row->text.values.empty();
    if (flag != (equals == std::string::npos) || !row->apply(*command, value)) {
      *error = "bad option: " + option;
      return Parsed::Error;
    }
  }
  if (i >= argc) {
    *error = "no program named";
    return Parsed::Help;
  }
  command->program = argv[i];
  command->words.assign(argv + i + 1, argv + argc);
  return Parsed::Run;
}

// The help: on standard output when asked for, on standard error before a
// usage error's line.
void PrintUsage(const RunCommandSpec& spec, std::FILE* stream) {
  std::fprintf(stream, "%s\nmachine options:\n%s%s:\n%s", spec.usage.c_str(),
               MachineOptionsHelp().c_str(), spec.rig ? "rig options" : "run options",
               RunOptionsHelp(spec.rig).c_str());
}

}  // namespace

const std::vector<RunOption>& RunOptions() {
  static const std::vector<RunOption> rows = MakeRunOptions();
  return rows;
}

std::string RunOptionsHelp(bool rig) {
  std::string text;
  for (const RunOption& row : RunOptions()) {
    if (rig || !row.rig_only) text += FormatOptionHelp(row.text);
  }
  return text;
}

int RunCommandMain(int argc, char** argv, const RunCommandSpec& spec) {
  RunCommand command;
  std::string error;
  switch (Parse(argc, argv, spec.rig, &command, &error)) {
    case Parsed::Help:
      if (error.empty()) {
        PrintUsage(spec, stdout);
        return 0;
      }
      PrintUsage(spec, stderr);
      return UsageError(spec.name, error);
    case Parsed::Error: return UsageError(spec.name, error);
    case Parsed::Run: break;
  }
  if (!spec.find(command, &error)) return UsageError(spec.name, error);
  Pc pc;
  if (!BuildMachine(pc, command.machine, &error)) return UsageError(spec.name, error);
  // A trace that cannot be written is known before the run, not after it.
  std::ofstream trace;
  if (!command.trace_file.empty()) {
    trace.open(command.trace_file);
    if (!trace) {
      return UsageError(spec.name, "cannot write the trace file " + command.trace_file + ": " +
                                       std::strerror(errno));
    }
  }
  SetCommandLine(pc, command.words);

  RunResult result;
  if (!spec.run(pc, command, &result, &error)) return UsageError(spec.name, error);
  ReplayConsole(pc);
  if (trace.is_open()) {
    WriteTrace(pc, trace);
    trace.close();
    if (!trace) return UsageError(spec.name, "cannot write the trace file " + command.trace_file);
  }
  if (spec.report) spec.report(pc, command);
  return RunExitStatus(spec.name, result.fault, result.interrupts_on_at_exit,
                       result.exit_code);
}

}  // namespace sim
