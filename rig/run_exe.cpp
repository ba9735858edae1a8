// Whole runs: a PC built from a machine description, the .EXE loaded and
// run on it.
#include "rig.h"

#include "description.h"

namespace rig {

std::string ExePath(const std::string& dos_dir, const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  std::string name;
  for (char c : program) name += char(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".EXE") != 0) name += ".EXE";
  return dos_dir + "/" + name;
}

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
