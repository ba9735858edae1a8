// Helpers for the keyboard-controller, probe and KESTRIN tests: running one
// library routine on a simulated PC, and port traffic written so that a
// table row can say "65536 status reads" instead of listing them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "description.h"
#include "host.h"
#include "pc.h"

namespace kbc_test {

inline std::function<void()>*& Body() {
  static std::function<void()>* body = nullptr;
  return body;
}

inline void RunBody() { (*Body())(); }

// Runs body with the machine services working on pc, as a program would.
inline sim::RunResult RunOn(sim::Pc& pc, std::function<void()> body) {
  Body() = &body;
  sim::RunResult result = sim::RunProgram(pc, RunBody);
  Body() = nullptr;
  return result;
}

inline void Build(sim::Pc& pc, const std::string& description) {
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(pc, description, &error)) << error;
}

// The traffic with runs of status reads folded: "64h x3" for three reads of
// port 64h in a row, whatever they showed; "out 64h=D0h"; "in 60h=DDh".
// Which status a read showed is what made the wait go on or stop, and that
// is in the length of the run.
inline std::vector<std::string> Traffic(const std::vector<sim::PortAccess>& trace) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < trace.size()) {
    const sim::PortAccess& access = trace[i];
    if (!access.write && access.port == 0x64) {
      size_t run = 0;
      while (i < trace.size() && !trace[i].write && trace[i].port == 0x64) {
        ++run;
        ++i;
      }
      lines.push_back("64h x" + std::to_string(run));
    } else {
      lines.push_back(sim::PortAccessText(access));
      ++i;
    }
  }
  return lines;
}

inline size_t StatusReads(const std::vector<sim::PortAccess>& trace) {
  size_t reads = 0;
  for (const sim::PortAccess& access : trace) reads += !access.write && access.port == 0x64;
  return reads;
}

using Lines = std::vector<std::string>;

// Expected traffic, built step by step in the folded form of Traffic():
// adjacent status reads of consecutive waits merge into one run.
class Expect {
 public:
  Expect& Reads(size_t count) {
    if (count == 0) return *this;
    if (!lines_.empty() && pending_reads_ > 0) lines_.pop_back();
    pending_reads_ += count;
    lines_.push_back("64h x" + std::to_string(pending_reads_));
    return *this;
  }
  Expect& Out(uint16_t port, uint8_t value) { return Add(true, port, value); }
  Expect& In(uint16_t port, uint8_t value) { return Add(false, port, value); }
  // A wait of `reads` status reads, then the write.
  Expect& Command(uint8_t command, size_t reads = 1) { return Reads(reads).Out(0x64, command); }
  Expect& Data(uint8_t value, size_t reads = 1) { return Reads(reads).Out(0x60, value); }
  Expect& Answer(uint8_t value, size_t reads = 1) { return Reads(reads).In(0x60, value); }
  Expect& Then(const Expect& more) {
    for (const std::string& line : more.lines_) {
      if (line.rfind("64h x", 0) == 0) {
        Reads(std::stoul(line.substr(5)));
      } else {
        lines_.push_back(line);
        pending_reads_ = 0;
      }
    }
    return *this;
  }
  const Lines& lines() const { return lines_; }

 private:
  Expect& Add(bool write, uint16_t port, uint8_t value) {
    lines_.push_back(sim::PortAccessText({write, port, value}));
    pending_reads_ = 0;
    return *this;
  }
  Lines lines_;
  size_t pending_reads_ = 0;
};

// KbcReadOutputPort on a controller that takes every byte and answers at
// once: every wait ends at its first read.
inline Expect ReadSequence(uint8_t answer) {
  Expect e;
  e.Reads(1).Command(0x60).Data(0x74).Command(0xD0).Answer(answer).Command(0x60).Data(0x47);
  return e;
}

// KbcWriteA20 on such a controller: D0h answered with `answer`, D1h given
// `written`.
inline Expect WriteSequence(uint8_t answer, uint8_t written) {
  Expect e;
  e.Reads(1).Command(0x60).Data(0x74).Command(0xD0).Answer(answer);
  e.Command(0xD1).Data(written).Command(0x60).Data(0x47);
  return e;
}

constexpr size_t kWaitBound = 65536;

// A locked-up controller (stuck-input) takes nothing: every wait behind a
// write and the data wait run out, and port 60h gives its old byte.
inline Expect StuckInputRead(uint8_t latch) {
  Expect e;
  e.Reads(1).Command(0x60, kWaitBound).Data(0x74, kWaitBound).Command(0xD0, kWaitBound);
  e.Answer(latch, kWaitBound).Command(0x60, kWaitBound).Data(0x47, kWaitBound);
  return e;
}

inline Expect StuckInputWrite(uint8_t latch, uint8_t written) {
  Expect e;
  e.Reads(1).Command(0x60, kWaitBound).Data(0x74, kWaitBound).Command(0xD0, kWaitBound);
  e.Answer(latch, kWaitBound).Command(0xD1, kWaitBound).Data(written, kWaitBound);
  e.Command(0x60, kWaitBound).Data(0x47, kWaitBound);
  return e;
}

// A byte already waits in the output buffer (stuck or stale): the first
// wait runs out, the rest goes as on a ready controller, and the data read
// gets that byte.
inline Expect FirstWaitRunsOut(const Expect& ready) {
  Expect e;
  e.Reads(kWaitBound - 1).Then(ready);
  return e;
}

// A silent controller takes every byte but never answers: the data wait
// runs out.
inline Expect SilentRead(uint8_t latch) {
  Expect e;
  e.Reads(1).Command(0x60).Data(0x74).Command(0xD0).Answer(latch, kWaitBound);
  e.Command(0x60).Data(0x47);
  return e;
}

inline Expect SilentWrite(uint8_t latch, uint8_t written) {
  Expect e;
  e.Reads(1).Command(0x60).Data(0x74).Command(0xD0).Answer(latch, kWaitBound);
  e.Command(0xD1).Data(written).Command(0x60).Data(0x47);
  return e;
}

}  // namespace kbc_test
