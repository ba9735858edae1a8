// Runs a program of the toolkit on a simulated PC built from a machine
// description, and keeps everything a test may look at afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "description.h"
#include "host.h"

struct HostRun {
  sim::Pc pc;
  sim::RunResult result;
  const std::string& out() const { return pc.console.out.bytes; }
  const std::string& err() const { return pc.console.err.bytes; }
  // Port accesses as "in 92h=C8h" / "out 92h=CAh", for readable failures.
  std::vector<std::string> Trace() const;
};

// Builds the machine, gives it the command tail " word word ..." and runs the
// program. A description the parser refuses fails the test.
void RunOnMachine(HostRun& run, const std::string& description,
                  const std::string& program, const std::vector<std::string>& words);

// Runs the next program of one DOS session on the machine run already holds
// (built by RunOnMachine or by hand): a fresh console, as each program of a
// session had its own output there, and the machine as the last one left it.
void RunNext(HostRun& run, const std::string& program, const std::vector<std::string>& words);

// Runs with a command tail given byte for byte (the length byte and up to
// 127 bytes after it).
void RunWithRawTail(HostRun& run, const std::string& description,
                    const std::string& program, uint8_t length_byte,
                    const std::string& tail);

// Splits "a\r\nb\r\n" into its lines; fails the test on a line end that is
// not CR LF.
std::vector<std::string> Lines(const std::string& bytes);

// Each machine description is refused, with an error that names it.
void ExpectRefused(const std::vector<std::string>& descriptions);

// The output is these lines: compared line by line (a readable failure),
// then byte for byte, each line ended by CR LF.
void ExpectLines(const std::string& bytes, const std::vector<std::string>& lines);
