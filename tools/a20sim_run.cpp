// a20sim-run: runs one program of the toolkit on the simulated PC.
//   a20sim-run [machine options] [--trace=FILE] PROGRAM [ARGS...]
// The program's standard output and standard error come out as it wrote
// them; the exit status is its exit code, 3 when the machine stopped the
// run and 2 when it could not start (each said in a last line on both
// streams, see sim/run_output.h).
#include "host.h"
#include "programs.h"
#include "run_command.h"

int main(int argc, char** argv) {
  const Program* program = nullptr;
  sim::RunCommandSpec spec;
  spec.name = "a20sim-run";
  spec.rig = false;
  spec.usage = "usage: a20sim-run [machine options] [run options] PROGRAM [ARGS...]\n"
               "programs: " + ProgramNames();
  spec.find = [&](const sim::RunCommand& command, std::string* error) {
    program = FindProgram(command.program);
    if (program == nullptr) *error = UnknownProgram(command.program);
    return program != nullptr;
  };
  spec.run = [&](sim::Pc& pc, const sim::RunCommand&, sim::RunResult* result, std::string*) {
    *result = sim::RunProgram(pc, program->entry);
    return true;
  };
  return sim::RunCommandMain(argc, argv, spec);
}
