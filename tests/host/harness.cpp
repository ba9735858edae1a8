#include "harness.h"

#include "tools/programs.h"

std::vector<std::string> HostRun::Trace() const {
  std::vector<std::string> lines;
  for (const sim::PortAccess& access : pc.trace) lines.push_back(sim::PortAccessText(access));
  return lines;
}

namespace {

void Prepare(HostRun& run, const std::string& description) {
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(run.pc, description, &error)) << error;
}

void Run(HostRun& run, const std::string& program) {
  const Program* found = FindProgram(program);
  ASSERT_NE(found, nullptr) << program;
  run.result = sim::RunProgram(run.pc, found->entry);
}

}  // namespace

void RunOnMachine(HostRun& run, const std::string& description,
                  const std::string& program, const std::vector<std::string>& words) {
  Prepare(run, description);
  sim::SetCommandLine(run.pc, words);
  Run(run, program);
}

void RunNext(HostRun& run, const std::string& program, const std::vector<std::string>& words) {
  run.pc.console = sim::Console{};
  sim::SetCommandLine(run.pc, words);
  Run(run, program);
}

void RunWithRawTail(HostRun& run, const std::string& description,
                    const std::string& program, uint8_t length_byte,
                    const std::string& tail) {
  Prepare(run, description);
  sim::SetRawCommandTail(run.pc, length_byte, tail);
  Run(run, program);
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "output does not end with CR LF: " << bytes.substr(start);
      lines.push_back(bytes.substr(start));
      break;
    }
    std::string line = bytes.substr(start, end - start);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "bare LF in " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

void ExpectLines(const std::string& bytes, const std::vector<std::string>& lines) {
  EXPECT_EQ(Lines(bytes), lines);
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(bytes, expected);
}

void ExpectRefused(const std::vector<std::string>& descriptions) {
  for (const std::string& description : descriptions) {
    SCOPED_TRACE(description);
    sim::Pc pc;
    std::string error;
    EXPECT_FALSE(sim::BuildMachine(pc, description, &error));
    EXPECT_NE(error.find(description), std::string::npos) << error;
  }
}
