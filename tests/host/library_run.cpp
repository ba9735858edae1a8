/*
 * Reaches the caller's body through a file-level pointer, since the plain function given to
 * sim::RunProgram carries no state.
 */
#include "library_run.h"

namespace {

const std::function<void()>* current_body = nullptr;

void RunCurrentBody() { (*current_body)(); }

}  // namespace

void RunLibrary(HostRun& run, const std::string& description,
                const std::vector<std::string>& words, const std::function<void()>& body) {
  std::string error;
  // On failure this returns from RunLibrary only; the calling test continues, with run.result
  // untouched.
  ASSERT_TRUE(sim::BuildMachine(run.pc, description, &error)) << error;
  sim::SetCommandLine(run.pc, words);
  current_body = &body;
  run.result = sim::RunProgram(run.pc, RunCurrentBody);
  current_body = nullptr;
}
