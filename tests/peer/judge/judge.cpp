#include "judge.h"

#include <regex>
#include <sstream>

#include "board.h"
#include "description.h"
#include "host.h"
#include "tools/programs.h"

namespace judge {

namespace {

const std::regex kAddressLine("XMS Function Addr: [0-9A-F]{4}:[0-9A-F]{4}");
const std::regex kCountText("[0-9]+ in [0-9]+\\.[0-9]+ seconds");
// VARNOSK's line as a machine must write it: N a multiple of 10, S the 55
// or 56 ticks of a measurement.
const std::regex kCountLine("[1-9][0-9]*0 in 3\\.0(21|76) seconds");

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string CommandText(const Command& command) {
  return command.args.empty() ? command.program : command.program + " " + command.args;
}

std::vector<std::string> Words(const std::string& args) {
  std::vector<std::string> words;
  std::istringstream in(args);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// The first line where two screens part, as a sentence.
std::string Parting(const Machines& row, const Command& command, const Capture& real,
                    const Capture& peer) {
  std::vector<std::string> a = Lines(Comparable(real.stdout_bytes)),
                           b = Lines(Comparable(peer.stdout_bytes));
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::string sentence = "On " + row.real_title + ", " + CommandText(command);
  if (peer.hung) {
    return sentence + " ends with exit code " + std::to_string(real.exit_code) + " where " +
           row.peer_title + " never returns.";
  }
  if (i < a.size() || i < b.size()) {
    std::string theirs = i < a.size() ? "\"" + a[i] + "\"" : "nothing more";
    std::string ours = i < b.size() ? "\"" + b[i] + "\"" : "nothing more";
    return sentence + " shows " + theirs + " where " + row.peer_title + " shows " + ours + ".";
  }
  return sentence + " ends with exit code " + std::to_string(real.exit_code) + " where " +
         row.peer_title + " ends with " + std::to_string(peer.exit_code) + ".";
}

// A run the simulated PC ended as a machine fault (Simulate's stderr line).
bool Faulted(const Capture& run) {
  return run.exit_code < 0 && run.stderr_bytes.find("machine fault: ") != std::string::npos;
}

bool SameScreen(const Capture& a, const Capture& b) {
  if (a.hung || b.hung) return (a.hung || Faulted(a)) == (b.hung || Faulted(b));
  return Comparable(a.stdout_bytes) == Comparable(b.stdout_bytes) && a.exit_code == b.exit_code;
}

void Compare(std::vector<std::string>& faults, const char* what, int peer, int wired) {
  if (peer < 0 || wired < 0 || peer == wired) return;
  faults.push_back(std::string(what) + " at the end: " + std::to_string(peer) +
                   ", the wired simulated PC: " + std::to_string(wired));
}

}  // namespace

std::string Comparable(const std::string& out) {
  std::string text = std::regex_replace(out, kAddressLine, "XMS Function Addr: SEG:OFF");
  return std::regex_replace(text, kCountText, "COUNT");
}

std::vector<Capture> Simulate(const std::string& description,
                              const std::vector<Command>& session, std::string* error) {
  std::vector<Capture> captures;
  sim::Pc pc;
  if (!sim::BuildMachine(pc, description, error)) return captures;
  for (const Command& command : session) {
    const Program* program = FindProgram(command.program);
    if (program == nullptr) {
      *error = "no program " + command.program;
      return {};
    }
    // Each program of a session has an output of its own; the machine
    // stays as the last one left it.
    pc.console = sim::Console{};
    sim::SetCommandLine(pc, Words(command.args));
    sim::RunResult result = sim::RunProgram(pc, program->entry);
    Capture capture;
    capture.stdout_bytes = pc.console.out.bytes;
    capture.stderr_bytes = pc.console.err.bytes;
    capture.exit_code = result.fault.empty() ? result.exit_code : -1;
    // The end state as a program reads it: under a V86 manager the wrap
    // test, port 92h and the 8042's D0h all show its emulated bit.
    capture.line_on = sim::A20Seen(pc) ? 1 : 0;
    capture.port92_bit = (sim::ReadPort(pc, kPort92) >> 1) & 1;
    bool kbc_bit = sim::V86Active(pc) ? pc.v86.a20 : sim::ReadBackA20(pc.board, pc.board.kbc_a20);
    capture.kbc_bit = kbc_bit ? 1 : 0;
    if (!result.fault.empty()) capture.stderr_bytes += "machine fault: " + result.fault;
    captures.push_back(capture);
  }
  return captures;
}

namespace {

void JudgeOne(const Command& command, const Capture& peer, Verdict& verdict) {
  std::vector<std::string>& faults = verdict.faults;
  const Capture& wired_run = verdict.wired;
  if (peer.hung) {
    if (!Faulted(wired_run)) {
      faults.push_back(CommandText(command) + ": never returns on the emulator, the simulated "
                       "PC wired as it ends it with exit code " +
                       std::to_string(wired_run.exit_code));
    }
    return;
  }
  std::string ours = Comparable(peer.stdout_bytes), wired = Comparable(wired_run.stdout_bytes);
  if (ours != wired) {
    faults.push_back(CommandText(command) + ": standard output differs from the simulated PC "
                     "wired as the emulator:\n--- emulator\n" + ours + "--- simulated PC\n" + wired);
  }
  for (const std::string& line : Lines(peer.stdout_bytes)) {
    if (line.rfind("XMS Function Addr: ", 0) == 0 && !std::regex_match(line, kAddressLine)) {
      faults.push_back("not an entry address: " + line);
    }
    if (std::regex_search(line, kCountText) && !std::regex_match(line, kCountLine)) {
      faults.push_back("not a count of 55 ticks: " + line);
    }
  }
  if (peer.stderr_known && peer.stderr_bytes != wired_run.stderr_bytes) {
    faults.push_back(CommandText(command) + ": standard error \"" + peer.stderr_bytes +
                     "\", the simulated PC's \"" + wired_run.stderr_bytes + "\"");
  }
  if (peer.exit_code != wired_run.exit_code) {
    faults.push_back(CommandText(command) + ": exit code " + std::to_string(peer.exit_code) +
                     ", the simulated PC's " + std::to_string(wired_run.exit_code));
  }
  Compare(faults, "the A20 line", peer.line_on, wired_run.line_on);
  Compare(faults, "port 92h bit 1", peer.port92_bit, wired_run.port92_bit);
  Compare(faults, "the 8042 output port bit 1", peer.kbc_bit, wired_run.kbc_bit);
}

}  // namespace

std::vector<Verdict> JudgeSession(const Machines& machines, const std::vector<Command>& session,
                                  const std::vector<Capture>& peer) {
  std::vector<Verdict> verdicts(session.size());
  std::string error;
  // VARNOSK's counts are not compared: a slow driver (1 ms a call) makes its
  // 55-tick measurements a few thousand calls, the same lines otherwise.
  std::string slow;
  for (const Command& command : session) {
    if (command.program == "VARNOSK") slow = " --xms-cost=1000000";
  }
  std::vector<Capture> wired = Simulate(machines.wired + slow, session, &error);
  std::vector<Capture> real = machines.real.empty()
                                  ? std::vector<Capture>()
                                  : Simulate(machines.real + slow, session, &error);
  for (size_t i = 0; i < session.size(); ++i) {
    Verdict& verdict = verdicts[i];
    if (wired.size() != session.size() || i >= peer.size()) {
      verdict.faults.push_back("the simulated PC (" + machines.wired + ") did not run " +
                               CommandText(session[i]) + ": " + error);
      continue;
    }
    verdict.wired = wired[i];
    JudgeOne(session[i], peer[i], verdict);
    if (i < real.size()) {
      verdict.real = real[i];
      if (!SameScreen(verdict.real, peer[i])) {
        verdict.differs = Parting(machines, session[i], verdict.real, peer[i]);
      }
    }
  }
  return verdicts;
}

Verdict Judge(const Row& row, const Capture& peer) {
  return JudgeSession(row, {row}, {peer})[0];
}

}  // namespace judge
