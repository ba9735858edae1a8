// a20judge: judges peer cells by the one rule (judge.h).
//
//   a20judge [--write] PATH...
//
// PATH is a .jsonl file of cells or a folder of them (searched to any
// depth). Every cell with a "wired" description is judged: the rows of one
// session (same machine and session name) run one after the other on one
// simulated PC, every other row on a fresh one. Without --write the cells'
// own "differs" and "realStdout" must be what the judge derives (so a
// committed sentence cannot drift from the screens); with --write the judge
// fills them in, with "result", and writes the files back. Exit status 0
// when every judged cell showed what the wired simulated PC shows, 1
// otherwise, 2 on a file that cannot be read.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cells.h"
#include "judge.h"

namespace fs = std::filesystem;

namespace {

struct File {
  fs::path path;
  std::vector<judge::Json> cells;
};

bool Read(const fs::path& path, File* file) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  file->path = path;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    judge::Json cell;
    std::string error;
    if (!judge::ParseJson(line, &cell, &error) || cell.kind != judge::Json::Object) {
      std::cerr << path.string() << ":" << number << ": not a cell: " << error << "\n";
      return false;
    }
    file->cells.push_back(std::move(cell));
  }
  return true;
}

bool Write(const File& file) {
  std::ofstream out(file.path, std::ios::binary);
  for (const judge::Json& cell : file.cells) out << judge::WriteJson(cell) << "\n";
  return bool(out);
}

judge::Capture CaptureOf(const judge::Json& cell) {
  judge::Capture capture;
  capture.stdout_bytes = cell.Str("stdout");
  capture.stderr_bytes = cell.Str("stderr");
  capture.stderr_known = !cell.IsNull("stderr");
  capture.exit_code = cell.Int("exitCode", -1);
  const judge::Json* hangs = cell.Find("hangs");
  capture.hung = hangs != nullptr && hangs->kind == judge::Json::Bool && hangs->boolean;
  if (const judge::Json* end = cell.Find("end"); end != nullptr && end->kind == judge::Json::Object) {
    capture.line_on = end->Int("line", -1);
    int port92 = end->Int("port92", -1), kbc = end->Int("kbcOut", -1);
    capture.port92_bit = port92 < 0 ? -1 : (port92 >> 1) & 1;
    capture.kbc_bit = kbc < 0 ? -1 : (kbc >> 1) & 1;
  }
  return capture;
}

std::string Name(const File& file, const judge::Json& cell) {
  std::string name = file.path.filename().string() + ": " + cell.Str("machine") + ": " +
                     cell.Str("program");
  if (!cell.Str("args").empty()) name += " " + cell.Str("args");
  if (!cell.Str("session").empty()) name += " [" + cell.Str("session") + "]";
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  bool write = false;
  std::vector<fs::path> paths;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--write") {
      write = true;
    } else if (arg == "--help" || arg.rfind("--", 0) == 0) {
      std::cerr << "usage: a20judge [--write] PATH...\n";
      return 2;
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.empty()) {
    std::cerr << "usage: a20judge [--write] PATH...\n";
    return 2;
  }
  std::vector<fs::path> jsonl;
  for (const fs::path& path : paths) {
    if (fs::is_directory(path)) {
      for (const auto& entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_regular_file() && entry.path().extension() == ".jsonl") {
          jsonl.push_back(entry.path());
        }
      }
    } else {
      jsonl.push_back(path);
    }
  }
  std::sort(jsonl.begin(), jsonl.end());
  std::vector<File> files(jsonl.size());
  for (size_t f = 0; f < jsonl.size(); ++f) {
    if (!Read(jsonl[f], &files[f])) {
      std::cerr << "a20judge: cannot read " << jsonl[f].string() << "\n";
      return 2;
    }
  }
  int judged = 0, failed = 0;
  for (File& file : files) {
    // The cells of each session in order; a cell alone is a session of one.
    std::vector<std::vector<size_t>> sessions;
    std::map<std::string, size_t> by_name;
    for (size_t c = 0; c < file.cells.size(); ++c) {
      const judge::Json& cell = file.cells[c];
      if (cell.Str("wired").empty()) continue;
      std::string session = cell.Str("session");
      if (session.empty()) {
        sessions.push_back({c});
        continue;
      }
      std::string key = cell.Str("machine") + '\0' + session;
      auto found = by_name.find(key);
      if (found == by_name.end()) {
        by_name[key] = sessions.size();
        sessions.push_back({c});
      } else {
        sessions[found->second].push_back(c);
      }
    }
    for (const std::vector<size_t>& session : sessions) {
      const judge::Json& first = file.cells[session.front()];
      judge::Machines machines;
      machines.wired = first.Str("wired");
      machines.real = first.Str("real");
      if (!first.Str("realTitle").empty()) machines.real_title = first.Str("realTitle");
      std::string title = first.Str("title");
      machines.peer_title = title.substr(0, title.find(','));
      std::vector<judge::Command> commands;
      std::vector<judge::Capture> captures;
      for (size_t c : session) {
        commands.push_back({file.cells[c].Str("program"), file.cells[c].Str("args")});
        captures.push_back(CaptureOf(file.cells[c]));
      }
      std::vector<judge::Verdict> verdicts = judge::JudgeSession(machines, commands, captures);
      for (size_t k = 0; k < session.size(); ++k) {
        judge::Json& cell = file.cells[session[k]];
        const judge::Verdict& verdict = verdicts[k];
        std::vector<std::string> faults = verdict.faults;
        if (cell.IsNull("stdout") && !captures[k].hung) faults = {"nothing was captured"};
        bool have_real = !machines.real.empty();
        if (write) {
          cell.Set("differs", judge::Json::Of(verdict.differs));
          if (have_real) cell.Set("realStdout", judge::Json::Of(verdict.real.stdout_bytes));
          if (cell.Str("result") != "crash") {
            cell.Set("result", judge::Json::Of(faults.empty() ? "pass" : "fail"));
          }
        } else {
          if (cell.Str("differs") != verdict.differs) {
            faults.push_back("the cell's sentence \"" + cell.Str("differs") +
                             "\" is not the one the screens give: \"" + verdict.differs + "\"");
          }
          if (have_real && !cell.IsNull("realStdout") &&
              judge::Comparable(cell.Str("realStdout")) != judge::Comparable(verdict.real.stdout_bytes)) {
            faults.push_back("the cell's real-AT screen is not the simulated PC's");
          }
        }
        ++judged;
        if (!faults.empty()) {
          ++failed;
          for (const std::string& fault : faults) {
            std::cout << Name(file, cell) << ": " << fault << "\n";
          }
        }
      }
    }
    if (write && !Write(file)) {
      std::cerr << "a20judge: cannot write " << file.path.string() << "\n";
      return 2;
    }
  }
  std::cout << "a20judge: " << judged << " cells judged, " << failed
            << " not as the simulated PC wired as their emulator\n";
  return failed == 0 ? 0 : 1;
}
