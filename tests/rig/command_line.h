// Running a command line of the run commands (a20sim-run, a20rig-run) as a
// user does: its standard output, standard error and exit status.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

struct Command {
  std::string out, err;
  int status = -1;
};

inline Command RunCommand(const std::string& line) {
  Command command;
  // One file per process and call: ctest runs these tests side by side.
  static int calls = 0;
  std::string err_file = ::testing::TempDir() + "rig_command_err_" +
                         std::to_string(getpid()) + "_" + std::to_string(++calls) + ".txt";
  std::FILE* pipe = popen((line + " 2>" + err_file).c_str(), "r");
  if (pipe == nullptr) return command;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) command.out.append(buffer, n);
  int status = pclose(pipe);
  command.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::FILE* err = std::fopen(err_file.c_str(), "rb");
  if (err != nullptr) {
    while ((n = std::fread(buffer, 1, sizeof buffer, err)) > 0) command.err.append(buffer, n);
    std::fclose(err);
  }
  std::remove(err_file.c_str());
  return command;
}
