// a20sim-run: runs one program of the toolkit on the simulated PC.
//   a20sim-run [machine options] [--trace=FILE] PROGRAM [ARGS...]
// The program's standard output and standard error come out as it wrote
// them; the exit status is its exit code, 3 when the machine stopped the
// run and 2 when it could not start (each said in a last line on both
// streams, see run_output.h).
#include "exe.h"
#include "host.h"
#include "run_command.h"
#include "tools/programs.h"

int main(int argc, char** argv) {
  const Program* program = nullptr;
  runner::RunCommandSpec spec;
  spec.name = "a20sim-run";
  spec.usage = "usage: a20sim-run [machine options] [run options] PROGRAM [ARGS...]\n"
               "programs: " + ProgramNames();
  spec.find = [&](const runner::RunCommand& command, std::string* error) {
    program = FindProgram(command.program);
    if (program == nullptr) *error = UnknownProgram(command.program);
    return program != nullptr;
  };
  spec.run = [&](sim::Pc& pc, const runner::RunCommand&, sim::RunResult* result,
                 std::string*) {
    // The program's memory block, as DOS would give it from its .EXE's
    // header; without the build's .EXE, all conventional memory.
    uint32_t paragraphs = 0;
    std::string no_exe;
    if (rig::ProgramBlockOf(rig::ExePath(runner::DosDir(A20_DOS_DIR), program->name),
                            pc.psp_segment, &paragraphs, &no_exe)) {
      pc.program_paragraphs = paragraphs;
    }
    *result = sim::RunProgram(pc, program->entry);
    return true;
  };
  return runner::RunCommandMain(argc, argv, spec);
}
