// VARNOSK's measurement unit over the simulated PC: the result line's
// integer arithmetic, the two timed loops, their wait notices, the clock
// around midnight and the pair order.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "library_run.h"
#include "tools/varnosk/err_output.h"
#include "tools/varnosk/speed.h"
#include "watchdog.h"
#include "xms.h"

namespace {

// ---------------------------------------------------------------------------
// WriteSpeedResult
// ---------------------------------------------------------------------------

std::string SpeedLine(int32_t ticks, int32_t batches) {
  HostRun run;
  RunLibrary(run, "", {}, [&] { WriteSpeedResult(ticks, batches); });
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.err(), "");
  return run.out();
}

struct ResultCase {
  int32_t ticks;
  int32_t batches;
  const char* line;
};

TEST(WriteSpeedResult, Table) {
  const ResultCase cases[] = {
      // The measured cases: 55 ticks, one tick more, twice as long, one tick.
      {55, 123456, "1234560 in 3.021 seconds"},
      {56, 123456, "1234560 in 3.076 seconds"},
      {110, 123456, "1234560 in 6.042 seconds"},
      {1, 123456, "1234560 in 0.055 seconds"},
      {55, 1, "10 in 3.021 seconds"},
      {60, 1, "10 in 3.296 seconds"},
      // Nothing at all: one digit before the point, three after it.
      {0, 0, "0 in 0.000 seconds"},
      {18, 24567, "245670 in 0.989 seconds"},
      // Whole days and the extremes of a 32-bit count.
      {1573040, 5, "50 in 86400.000 seconds"},
      {1573039, 5, "50 in 86399.945 seconds"},
      {19663, 7, "70 in 1080.000 seconds"},
      {2147483647, 1, "10 in 117951601.422 seconds"},
      // Call counts beyond 32 bits: batches x 10 is held in 64.
      {55, 429496729, "4294967290 in 3.021 seconds"},
      {55, 429496730, "4294967300 in 3.021 seconds"},
      {55, 2147483647, "21474836470 in 3.021 seconds"},
      // Negative values keep their sign and round like positive ones.
      {-1, 1, "10 in -0.055 seconds"},
      {-55, -1, "-10 in -3.021 seconds"},
      {-2147483647 - 1, -2147483647 - 1, "-21474836480 in -117951601.477 seconds"},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ticks) + " ticks, " + std::to_string(c.batches) + " batches");
    EXPECT_EQ(SpeedLine(c.ticks, c.batches), std::string(c.line) + "\r\n");
  }
}

// The seconds as a real computation with a 64-bit mantissa gives them
// (ticks x 86400 / 1573040, three decimals, to the nearest): the integer
// arithmetic must agree for every count, short and long.
TEST(WriteSpeedResult, AgreesWithExtendedPrecision) {
  std::vector<int32_t> ticks;
  for (int32_t t = 0; t <= 1200; ++t) ticks.push_back(t);
  for (int32_t t : {19662, 19663, 19664, 39326, 786520, 1573041, 16777216, 99999999,
                    1000000007, 2147483646}) {
    ticks.push_back(t);
    ticks.push_back(-t);
  }
  HostRun run;
  RunLibrary(run, "", {}, [&] {
    for (int32_t t : ticks) WriteSpeedResult(t, 1);
  });
  ASSERT_EQ(run.result.fault, "");
  std::vector<std::string> lines = Lines(run.out());
  ASSERT_EQ(lines.size(), ticks.size());
  for (size_t i = 0; i < ticks.size(); ++i) {
    long double seconds = (long double)ticks[i] * 86400.0L / 1573040.0L;
    char expected[64];
    std::snprintf(expected, sizeof expected, "10 in %.3Lf seconds", seconds);
    EXPECT_EQ(lines[i], expected) << ticks[i] << " ticks";
  }
}

// ---------------------------------------------------------------------------
// ErrOutput
// ---------------------------------------------------------------------------

// A line reaches standard error when it ends, as one write; a line longer
// than the stream's buffer arrives whole, in pieces, nothing lost or doubled.
TEST(ErrOutput, PassesLinesOnWhenTheyEnd) {
  const std::string long_text(150, 'x');
  HostRun run;
  RunLibrary(run, "", {}, [&] {
    SetUpErrOutput();
    StreamDecimal(ErrOutput, 3);
    StreamText(ErrOutput, " Seconds Wait...");
    StreamLineEnd(ErrOutput);
    StreamDecimal(ErrOutput, 4294967295u);
    StreamText(ErrOutput, long_text.c_str());
    StreamLineEnd(ErrOutput);
  });
  ASSERT_EQ(run.result.fault, "");
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(run.err(), "3 Seconds Wait...\r\n4294967295" + long_text + "\r\n");
  ASSERT_GE(run.pc.console.writes.size(), 2u);
  EXPECT_EQ(run.pc.console.writes[0].bytes, "3 Seconds Wait...\r\n");
  for (const sim::ConsoleWrite& write : run.pc.console.writes) {
    EXPECT_EQ(write.handle, kStdErr);
    EXPECT_LE(write.bytes.size(), kLineStreamSize);
  }
}

// ---------------------------------------------------------------------------
// The measurements
// ---------------------------------------------------------------------------

// A driver entry the wrappers can call: RunLibrary does not run the report.
void FindDriver() { XmsEntry = FarAddress{0x0010, 0x0FE1}; }

enum class Measure { Query, Change };

void RunMeasurement(HostRun& run, const std::string& machine, Measure measure,
                    bool reverse = false, bool ignore_errors = false,
                    void (*tune)(sim::Pc&) = nullptr) {
  RunLibrary(run, machine, {}, [&] {
    if (tune != nullptr) tune(sim::ActivePc());
    SetUpErrOutput();
    FindDriver();
    ReverseOrder = reverse;
    IgnoreErrors = ignore_errors;
    if (measure == Measure::Query) {
      MeasureQuerySpeed();
    } else {
      MeasureChangeSpeed();
    }
  });
}

const char kNotice[] = "3 Seconds Wait...\r\n";

struct ParsedResult {
  bool ok = false;
  uint64_t calls = 0;
  std::string seconds;
};

ParsedResult ParseResult(const std::string& bytes) {
  static const std::regex form("^([1-9][0-9]*0) in ([0-9]+\\.[0-9]{3}) seconds\r\n$");
  std::smatch match;
  ParsedResult parsed;
  if (!std::regex_match(bytes, match, form)) return parsed;
  parsed.ok = true;
  parsed.calls = std::stoull(match[1]);
  parsed.seconds = match[2];
  return parsed;
}

// A driver call costing 1 ms: 55 ticks (3020.9 ms) hold a few thousand.
const char kMillisecondDriver[] = "--xms-cost=1000000";

TEST(MeasureQuerySpeed, NoticeOnStandardErrorThenResultLine) {
  HostRun run;
  RunMeasurement(run, kMillisecondDriver, Measure::Query);
  ASSERT_EQ(run.result.fault, "");
  EXPECT_EQ(run.result.exit_code, 0);
  // The notice is one whole line on handle 2, the result one line on 1.
  ASSERT_GE(run.pc.console.writes.size(), 2u);
  EXPECT_EQ(run.pc.console.writes[0].handle, kStdErr);
  EXPECT_EQ(run.pc.console.writes[0].bytes, kNotice);
  for (size_t i = 1; i < run.pc.console.writes.size(); ++i) {
    EXPECT_EQ(run.pc.console.writes[i].handle, kStdOut);
  }
  EXPECT_EQ(run.err(), kNotice);
  // From the start count at 20 us (the notice) to tick 55 at 3020.902 ms,
  // in batches of 10 calls and one tick read (10.0001 ms): 3020.882 ms,
  // 302.09 batches, so the 303rd is the first to end on tick 55.
  EXPECT_EQ(run.out(), "3030 in 3.021 seconds\r\n");
  EXPECT_EQ(run.pc.xms.calls[0x07], 3030u);
  EXPECT_EQ(Deadline, 55);
}

TEST(MeasureChangeSpeed, CountsPairs) {
  HostRun run;
  RunMeasurement(run, kMillisecondDriver, Measure::Change);
  ASSERT_EQ(run.result.fault, "");
  EXPECT_EQ(run.err(), kNotice);
  // Two calls a pair: batches of 20.0001 ms, 151.04 of them in 3020.882 ms,
  // so 152.
  EXPECT_EQ(run.out(), "1520 in 3.021 seconds\r\n");
  EXPECT_EQ(run.pc.xms.calls[0x05], 1520u);
  EXPECT_EQ(run.pc.xms.calls[0x06], 1520u);
  EXPECT_EQ(run.pc.xms.calls[0x07], 0u);
}

// Whatever the driver's speed, the line counts what the driver saw, in
// tens, and never less than one batch.
TEST(Measurements, CountsAreWholeBatchesOfWhatTheDriverDid) {
  const uint64_t costs[] = {1000000, 730001, sim::kTickPeriodNs / 10, sim::kTickPeriodNs,
                            sim::kTickPeriodNs * 6};
  for (uint64_t cost : costs) {
    for (Measure measure : {Measure::Query, Measure::Change}) {
      SCOPED_TRACE("cost " + std::to_string(cost) +
                   (measure == Measure::Query ? " query" : " change"));
      HostRun run;
      RunMeasurement(run, "--xms-cost=" + std::to_string(cost), measure);
      ASSERT_EQ(run.result.fault, "");
      ParsedResult result = ParseResult(run.out());
      ASSERT_TRUE(result.ok) << run.out();
      EXPECT_EQ(result.calls % 10, 0u);
      EXPECT_GE(result.calls, 10u);
      if (measure == Measure::Query) {
        EXPECT_EQ(run.pc.xms.calls[0x07], result.calls);
      } else {
        EXPECT_EQ(run.pc.xms.calls[0x05], result.calls);
        EXPECT_EQ(run.pc.xms.calls[0x06], result.calls);
      }
      // A batch shorter than the 55 ticks: the loop stops on tick 55.
      if (cost * 20 < sim::kTickPeriodNs) {
        EXPECT_EQ(result.seconds, "3.021");
      }
    }
  }
}

// One batch takes longer than the whole 55 ticks: it is the only batch,
// and the line shows all the time it took.
TEST(Measurements, DriverSlowerThanTheMeasurement) {
  struct SlowCase {
    Measure measure;
    uint64_t cost;
    const char* line;
  };
  const SlowCase cases[] = {
      // 10 queries of 6 ticks each: 60 ticks.
      {Measure::Query, sim::kTickPeriodNs * 6, "10 in 3.296 seconds\r\n"},
      // 10 pairs of two 3-tick calls: 60 ticks.
      {Measure::Change, sim::kTickPeriodNs * 3, "10 in 3.296 seconds\r\n"},
      // 10 queries of 12 ticks: 120 ticks.
      {Measure::Query, sim::kTickPeriodNs * 12, "10 in 6.591 seconds\r\n"},
  };
  for (const SlowCase& c : cases) {
    SCOPED_TRACE(c.line);
    HostRun run;
    RunMeasurement(run, "--xms-cost=" + std::to_string(c.cost), c.measure);
    ASSERT_EQ(run.result.fault, "");
    EXPECT_EQ(run.out(), c.line);
  }
}

// Every read of the clock takes a whole tick: the read after the loop's
// last look sees one tick more than the Deadline, 56 ticks.
TEST(Measurements, TickBetweenLastTestAndFinalRead) {
  for (Measure measure : {Measure::Query, Measure::Change}) {
    HostRun run;
    RunMeasurement(run, "", measure, false, false,
                   [](sim::Pc& pc) { pc.costs.tick_read_ns = sim::kTickPeriodNs; });
    ASSERT_EQ(run.result.fault, "");
    ParsedResult result = ParseResult(run.out());
    ASSERT_TRUE(result.ok) << run.out();
    EXPECT_EQ(result.seconds, "3.076");
  }
}

// The driver runs with interrupts on all through the loop: the timer must
// be able to advance the count the loop waits for.
TEST(Measurements, InterruptsStayOn) {
  for (Measure measure : {Measure::Query, Measure::Change}) {
    HostRun run;
    RunMeasurement(run, kMillisecondDriver, measure);
    ASSERT_EQ(run.result.fault, "");
    ASSERT_EQ(run.pc.xms.records.size(), sim::XmsDriver::kRecordLimit);
    for (const sim::XmsCallRecord& record : run.pc.xms.records) {
      EXPECT_TRUE(record.far_call);
      EXPECT_TRUE(record.interrupts_enabled);
    }
    EXPECT_TRUE(run.result.interrupts_on_at_exit);
  }
}

// The pair procedure: enable then disable, or with ReverseOrder disable
// then enable, from the first call to the last; the line ends in the state
// of the pair's second call.
TEST(MeasureChangeSpeed, PairOrder) {
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reverse" : "direct");
    HostRun run;
    RunMeasurement(run, kMillisecondDriver, Measure::Change, reverse);
    ASSERT_EQ(run.result.fault, "");
    ASSERT_FALSE(run.pc.xms.records.empty());
    uint8_t first = reverse ? 0x06 : 0x05;
    uint8_t second = reverse ? 0x05 : 0x06;
    for (size_t i = 0; i < run.pc.xms.records.size(); ++i) {
      EXPECT_EQ(run.pc.xms.records[i].received.AH, i % 2 == 0 ? first : second) << i;
    }
    EXPECT_EQ(sim::A20Line(run.pc), reverse);
  }
}

// A failed query ends the program inside the loop: its error line, no
// result line, exit code 0; the notice was already written.
TEST(MeasureQuerySpeed, FailingQueryEndsMidMeasurement) {
  for (bool ignore_errors : {false, true}) {
    std::string script = "--xms-script=";
    for (int i = 0; i < 25; ++i) script += "07:model,";
    script += "07:0001:8E";
    HostRun run;
    RunMeasurement(run, script, Measure::Query, false, ignore_errors);
    ASSERT_EQ(run.result.fault, "");
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.err(), kNotice);
    EXPECT_EQ(run.out(), "isXMSA20Enabled Error: 8Eh\r\n");
    EXPECT_EQ(run.pc.xms.calls[0x07], 26u);
  }
}

struct RefusalCase {
  const char* script;
  bool reverse;
  const char* line;  // without IgnoreErrors
};

// A driver that refuses to switch: the first refusal ends the program,
// unless IgnoreErrors, which lets the loop count every pair for its 55
// ticks.
TEST(MeasureChangeSpeed, RefusingDriver) {
  const RefusalCase cases[] = {
      {"--xms-script=05:0000:82", false, "XMSA20Enable Error: 82h\r\n"},
      {"--xms-script=05:0000:82", true, "XMSA20Enable Error: 82h\r\n"},
      {"--xms-script=06:0000:94", true, "XMSA20Disable Error: 94h\r\n"},
      {"--xms-script=05:0000:82,06:0002:8F", false, "XMSA20Enable Error: 82h\r\n"},
      {"--xms-script=05:0000:82,06:0002:8F", true, "XMSA20Disable Error: 8Fh\r\n"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(std::string(c.script) + (c.reverse ? " reverse" : " direct"));
    HostRun reported;
    RunMeasurement(reported, std::string(kMillisecondDriver) + " " + c.script, Measure::Change,
                   c.reverse, false);
    ASSERT_EQ(reported.result.fault, "");
    EXPECT_EQ(reported.result.exit_code, 0);
    EXPECT_EQ(reported.err(), kNotice);
    EXPECT_EQ(reported.out(), c.line);

    HostRun ignored;
    RunMeasurement(ignored, std::string(kMillisecondDriver) + " " + c.script, Measure::Change,
                   c.reverse, true);
    ASSERT_EQ(ignored.result.fault, "");
    EXPECT_EQ(ignored.out(), "1520 in 3.021 seconds\r\n");
    EXPECT_EQ(ignored.pc.xms.calls[0x05], 1520u);
    EXPECT_EQ(ignored.pc.xms.calls[0x06], 1520u);
  }
}

// ---------------------------------------------------------------------------
// Midnight
// ---------------------------------------------------------------------------

// Started less than 55 ticks before the count restarts at 0, a measurement
// still ends after 55 ticks, counted across midnight, and reports what the
// same measurement reports in the middle of the day.
TEST(Measurements, AcrossMidnight) {
  // A clock that never reaches a Deadline of 1800B0h or more hangs here.
  Watchdog watchdog("measurements across midnight", std::chrono::seconds(60));
  HostRun midday;
  RunMeasurement(midday, std::string(kMillisecondDriver) + " --start-tick=500000",
                 Measure::Query);
  ASSERT_EQ(midday.result.fault, "");
  ASSERT_EQ(midday.out(), "3030 in 3.021 seconds\r\n");

  const uint32_t day = uint32_t(kTicksPerDay);
  for (uint32_t start : {day - 10, day - 1, day - 54, day - 55, day - 56, 0u}) {
    SCOPED_TRACE("start tick " + std::to_string(start));
    for (Measure measure : {Measure::Query, Measure::Change}) {
      HostRun run;
      RunMeasurement(run, std::string(kMillisecondDriver) + " --start-tick=" +
                              std::to_string(start),
                     measure);
      ASSERT_EQ(run.result.fault, "");
      EXPECT_EQ(run.out(), measure == Measure::Query ? "3030 in 3.021 seconds\r\n"
                                                     : "1520 in 3.021 seconds\r\n");
      // Deadline keeps its meaning: the start count plus 55.
      EXPECT_EQ(Deadline, int32_t(start) + 55);
      EXPECT_EQ(sim::TickCount(run.pc), (start + 55) % day);
    }
  }
}

// A tick that falls between the last look and the final read shows as 56
// ticks also across midnight.
TEST(Measurements, AcrossMidnightWithSlowClockReads) {
  Watchdog watchdog("measurements across midnight", std::chrono::seconds(60));
  const uint32_t day = uint32_t(kTicksPerDay);
  for (uint32_t start : {day - 10, day - 55, day - 56}) {
    SCOPED_TRACE("start tick " + std::to_string(start));
    HostRun run;
    RunMeasurement(run, "--start-tick=" + std::to_string(start), Measure::Query, false, false,
                   [](sim::Pc& pc) { pc.costs.tick_read_ns = sim::kTickPeriodNs; });
    ASSERT_EQ(run.result.fault, "");
    ParsedResult result = ParseResult(run.out());
    ASSERT_TRUE(result.ok) << run.out();
    EXPECT_EQ(result.seconds, "3.076");
  }
}

}  // namespace
