// Shared helpers of the peer tests: one DOSBox session through dosbox_run.sh,
// and the check of a session table (command line, exact standard output,
// exit code 0), read top to bottom since the hardware state carries over
// from one command to the next.
//
// A20_PEER_HARNESS must name tests/peer/dosbox_run.sh and A20_PEER_DOS_DIR
// the build's folder of DOS programs (set by CMake for peer_tests).
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#ifndef A20_PEER_HARNESS
#error "A20_PEER_HARNESS must name tests/peer/dosbox_run.sh"
#endif
#ifndef A20_PEER_DOS_DIR
#error "A20_PEER_DOS_DIR must name the build's folder of DOS programs"
#endif

namespace peer_util {

inline bool DosBoxInstalled() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) dir = ".";
    if (access((dir + "/dosbox").c_str(), X_OK) == 0) return true;
  }
  return false;
}

inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline bool ReadFile(const std::filesystem::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// What one DOSBox session left behind.
struct Session {
  int harness_status = -1;           // 0: every command ran and left its files
  std::vector<std::string> output;   // standard output of each command
  std::vector<std::string> exit_code;  // exit code of each command, in decimal
  std::vector<bool> have_output;
  std::string log;                   // harness messages and DOSBox's log
};

inline Session RunInDosBox(bool xms, const std::vector<std::string>& commands,
                           const std::string& dos_dir = A20_PEER_DOS_DIR) {
  namespace fs = std::filesystem;
  Session session;
  char dir_template[] = "/tmp/a20peer.XXXXXX";
  const char* out_dir = mkdtemp(dir_template);
  if (out_dir == nullptr) return session;

  std::string shell = "bash " + ShellQuote(A20_PEER_HARNESS) + " --xms " +
                      (xms ? "on" : "off") + " " + ShellQuote(dos_dir) + " " +
                      ShellQuote(out_dir);
  for (const std::string& command : commands) shell += " " + ShellQuote(command);
  shell += " 2>" + ShellQuote(std::string(out_dir) + "/harness.err");
  int status = std::system(shell.c_str());
  session.harness_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

  const fs::path dir(out_dir);
  for (size_t n = 1; n <= commands.size(); ++n) {
    std::string bytes, code;
    bool have = ReadFile(dir / ("OUT" + std::to_string(n) + ".TXT"), bytes);
    if (!ReadFile(dir / ("RC" + std::to_string(n) + ".TXT"), code)) code = "(none)";
    session.output.push_back(bytes);
    session.exit_code.push_back(code);
    session.have_output.push_back(have);
  }
  std::string harness_err;
  ReadFile(dir / "harness.err", harness_err);
  ReadFile(dir / "dosbox.log", session.log);
  session.log = harness_err + session.log;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return session;
}

// One command of a session and the exact bytes it must write.
struct Step {
  std::string command;
  std::string stdout_bytes;
};

inline void ExpectSession(bool xms, const std::vector<Step>& steps) {
  std::vector<std::string> commands;
  for (const Step& step : steps) commands.push_back(step.command);
  Session session = RunInDosBox(xms, commands);
  ASSERT_EQ(session.harness_status, 0) << "DOSBox session failed:\n" << session.log;
  for (size_t n = 0; n < steps.size(); ++n) {
    SCOPED_TRACE("command " + std::to_string(n + 1) + ": " + steps[n].command);
    EXPECT_TRUE(session.have_output[n]);
    EXPECT_EQ(session.output[n], steps[n].stdout_bytes);
    EXPECT_EQ(session.exit_code[n], "0");
  }
}

// A missing program is a broken build, not a reason to skip.
inline ::testing::AssertionResult ProgramBuilt(const char* name) {
  if (std::filesystem::is_regular_file(std::filesystem::path(A20_PEER_DOS_DIR) / name)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << name << " not found in " << A20_PEER_DOS_DIR << "; build the DOS programs first";
}

// "XMS Function Addr: SSSS:OOOO" with upper-case hex digits, not nil. Where
// DOSBox puts its driver depends on its memory layout, so the peer tests
// check the form of the line, not the address.
inline bool IsAddressLine(const std::string& line) {
  const std::string head = "XMS Function Addr: ";
  if (line.size() != head.size() + 9 || line.compare(0, head.size(), head) != 0) return false;
  std::string address = line.substr(head.size());
  for (size_t i = 0; i < address.size(); ++i) {
    char c = address[i];
    bool ok = i == 4 ? c == ':' : (std::isdigit(uint8_t(c)) || (c >= 'A' && c <= 'F'));
    if (!ok) return false;
  }
  return address != "0000:0000";
}

// A command of an XMS program: its output may start with the driver's
// address line, and the bytes after it are exact.
struct XmsStep {
  const char* command;
  bool address_line;  // the output starts with the driver's address line
  std::string rest;   // the exact bytes after it (or the whole output)
};

inline void ExpectXmsSession(bool xms, const std::vector<XmsStep>& steps) {
  std::vector<std::string> commands;
  for (const XmsStep& step : steps) commands.push_back(step.command);
  Session session = RunInDosBox(xms, commands);
  ASSERT_EQ(session.harness_status, 0) << "DOSBox session failed:\n" << session.log;
  for (size_t n = 0; n < steps.size(); ++n) {
    SCOPED_TRACE("command " + std::to_string(n + 1) + ": " + steps[n].command);
    EXPECT_TRUE(session.have_output[n]);
    EXPECT_EQ(session.exit_code[n], "0");
    std::string out = session.output[n];
    if (steps[n].address_line) {
      size_t end = out.find("\r\n");
      ASSERT_NE(end, std::string::npos) << out;
      EXPECT_TRUE(IsAddressLine(out.substr(0, end))) << out.substr(0, end);
      out = out.substr(end + 2);
    }
    EXPECT_EQ(out, steps[n].rest);
  }
}

}  // namespace peer_util
