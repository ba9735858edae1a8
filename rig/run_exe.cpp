// Whole runs: a PC built from a machine description, the .EXE loaded and
// run on it.
#include "rig.h"

#include "description.h"

namespace rig {

namespace {

bool RunPrepared(RigRun& run, const std::string& exe_path, RigOptions options) {
  Rig rig(run.pc, options);
  if (!rig.LoadExe(exe_path, &run.error)) return false;
  run.result = rig.Run();
  return true;
}

}  // namespace

bool RunExe(RigRun& run, const std::string& description, const std::string& exe_path,
            const std::vector<std::string>& words, RigOptions options) {
  if (!sim::BuildMachine(run.pc, description, &run.error)) return false;
  sim::SetCommandLine(run.pc, words);
  return RunPrepared(run, exe_path, options);
}

bool RunExeOnMachine(RigRun& run, const std::string& exe_path,
                     const std::vector<std::string>& words, RigOptions options) {
  sim::SetCommandLine(run.pc, words);
  return RunPrepared(run, exe_path, options);
}

bool RunExeWithRawTail(RigRun& run, const std::string& description,
                       const std::string& exe_path, uint8_t length_byte,
                       const std::string& tail, RigOptions options) {
  if (!sim::BuildMachine(run.pc, description, &run.error)) return false;
  sim::SetRawCommandTail(run.pc, length_byte, tail);
  return RunPrepared(run, exe_path, options);
}

}  // namespace rig
