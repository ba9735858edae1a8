#include "run_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "run_output.h"

namespace runner {

namespace {

enum class Parsed { Run, Help, Error };

// The options up to the first word that does not begin with "--", then
// PROGRAM and its words. A word no run option names is a machine option,
// which BuildMachine judges.
Parsed Parse(int argc, char** argv, const std::vector<RunOption>& options,
             RunCommand* command, std::string* error) {
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    std::string option = argv[i];
    if (option == "--help") return Parsed::Help;
    size_t equals = option.find('=');
    std::string name = option.substr(0, equals);
    std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
    const RunOption* row = nullptr;
    for (const RunOption& candidate : options) {
      if (candidate.text.name == name) row = &candidate;
    }
    if (row == nullptr) {
      command->machine.push_back(option);
      continue;
    }
    bool flag = row->text.values.empty();
    if (flag != (equals == std::string::npos) || !row->apply(value)) {
      *error = "bad option: " + option;
      if (!flag && !row->range.empty()) *error += " (" + row->range + ")";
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

}  // namespace

std::vector<RunOption> CommonRunOptions(RunCommand& command) {
  return {
      {{"--trace", "FILE",
        "(command line only) write every port access to FILE, one a line (out 64h=D1h); "
        "those of the XMS driver's and the BIOS's own code begin with xms and bios"},
       [&command](const std::string& v) {
         command.trace_file = v;
         return !v.empty();
       }},
  };
}

std::string DosDir(const char* built_in) {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) {
    std::string self(path, size_t(length));
    size_t slash = self.rfind('/');
    if (slash != std::string::npos) return self.substr(0, slash) + "/dos";
  }
  return built_in;
}

std::string RunOptionsHelp(const std::vector<RunOption>& options) {
  std::string text;
  for (const RunOption& row : options) text += sim::FormatOptionHelp(row.text);
  return text;
}

int RunCommandMain(int argc, char** argv, const RunCommandSpec& spec) {
  RunCommand command;
  std::vector<RunOption> options = CommonRunOptions(command);
  options.insert(options.end(), spec.own_options.begin(), spec.own_options.end());
  std::string error;
  switch (Parse(argc, argv, options, &command, &error)) {
    case Parsed::Help: {
      // The help: on standard output when asked for, on standard error
      // before a usage error's line.
      std::FILE* stream = error.empty() ? stdout : stderr;
      std::fprintf(stream, "%s\nmachine options:\n%s%s:\n%s", spec.usage.c_str(),
                   sim::MachineOptionsHelp().c_str(), spec.own_options_title,
                   RunOptionsHelp(options).c_str());
      if (error.empty()) return 0;
      return UsageError(spec.name, error);
    }
    case Parsed::Error: return UsageError(spec.name, error);
    case Parsed::Run: break;
  }
  if (!spec.find(command, &error)) return UsageError(spec.name, error);
  sim::Pc pc;
  if (!sim::BuildMachine(pc, command.machine, &error)) return UsageError(spec.name, error);
  // A trace that cannot be written is known before the run, not after it.
  std::ofstream trace;
  if (!command.trace_file.empty()) {
    trace.open(command.trace_file);
    if (!trace) {
      return UsageError(spec.name, "cannot write the trace file " + command.trace_file + ": " +
                                       std::strerror(errno));
    }
  }
  sim::SetCommandLine(pc, command.words);

  sim::RunResult result;
  if (!spec.run(pc, command, &result, &error)) return UsageError(spec.name, error);
  ReplayConsole(pc);
  if (trace.is_open()) {
    WriteTrace(pc, trace);
    trace.close();
    if (!trace) return UsageError(spec.name, "cannot write the trace file " + command.trace_file);
  }
  if (spec.report) spec.report(pc);
  return RunExitStatus(spec.name, result.fault, result.interrupts_on_at_exit,
                       result.exit_code);
}

}  // namespace runner
