// The status panel: which sources it probes and in which order, which lines
// it prints and in which order, the two label sets, and the switch scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_run.h"
#include "status_panel.h"
#include "xms.h"

namespace {

const FarAddress kEntry = {0x0010, 0x0FE1};

struct ScanCase {
  std::vector<std::string> words;
  bool at, ps2, info;
};

TEST(ScanSwitches, OnlyTheListedSpellings) {
  const ScanCase cases[] = {
      {{}, false, false, false},
      {{"/AT"}, true, false, false},
      {{"/at"}, true, false, false},
      {{"/PS2"}, false, true, false},
      {{"/ps2"}, false, true, false},
      {{"/I"}, false, false, true},
      {{"/i"}, false, false, true},
      {{"/AT", "/PS2", "/I"}, true, true, true},
      {{"/PS2", "/AT"}, true, true, false},
      {{"E", "/at", "x", "/ps2", "/i"}, true, true, true},
      {{"/AT", "/AT"}, true, false, false},
      {{"/At", "/aT", "/Ps2", "/pS2", "AT", "PS2", "/AT2", "/PS", "/ps22", "AT/"}, false, false,
       false},
      {{"/AT/PS2"}, false, false, false},
      {{"/I2", "/Info", "I", "-i"}, false, false, false},
      {{"-AT", "\\AT", "/A", "/"}, false, false, false},
  };
  for (const ScanCase& c : cases) {
    std::string trace;
    for (const std::string& word : c.words) trace += word + " ";
    SCOPED_TRACE(trace);
    HostRun run;
    // Start from set switches: the scan clears them first.
    A20Status dorvant = {false, false, false, false, true, true};
    A20Status belmiro = dorvant;
    bool info = true;
    RunLibrary(run, "", c.words, [&] {
      ScanSwitches(dorvant);
      ScanSwitches(belmiro, info);
    });
    EXPECT_EQ(run.result.fault, "");
    EXPECT_EQ(dorvant.ShowAt, c.at);
    EXPECT_EQ(dorvant.ShowPs2, c.ps2);
    EXPECT_EQ(belmiro.ShowAt, c.at);
    EXPECT_EQ(belmiro.ShowPs2, c.ps2);
    EXPECT_EQ(info, c.info);
    EXPECT_EQ(run.out(), "");  // nothing is said about what is passed over
  }
}

// The accesses of one port in the trace: "in 92h=..", or the 8042's.
bool IsKbcAccess(const std::string& access) {
  return access.find(" 64h=") != std::string::npos || access.find(" 60h=") != std::string::npos;
}

// Real first, then the XMS driver, then port 92h, then the 8042: the same
// for either order of the switches.
TEST(QueryA20Status, ProbesInOrder) {
  for (std::vector<std::string> words :
       {std::vector<std::string>{"/PS2", "/AT"}, std::vector<std::string>{"/AT", "/PS2"}}) {
    SCOPED_TRACE(words[0]);
    HostRun run;
    A20Status status = {};
    RunLibrary(run, "", words, [&] {
      XmsEntry = kEntry;
      ScanSwitches(status);
      QueryA20Status(status);
    });
    ASSERT_EQ(run.result.fault, "");
    EXPECT_EQ(run.out(), "");
    // The driver was asked once, after the 512 bytes of memory the Real
    // probe copies and before any port access.
    ASSERT_EQ(run.pc.xms.records.size(), 1u);
    const sim::XmsCallRecord& query = run.pc.xms.records[0];
    EXPECT_EQ(query.received.AH, 0x07);
    EXPECT_GE(query.at_ns, 512 * run.pc.costs.memory_byte_ns);
    EXPECT_EQ(query.trace_position, 0u);
    // Port 92h is read once, before the first access to the 8042.
    std::vector<std::string> trace = run.Trace();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "in 92h=00h");
    for (size_t i = 1; i < trace.size(); ++i) {
      SCOPED_TRACE(trace[i]);
      EXPECT_TRUE(IsKbcAccess(trace[i]));
    }
  }
}

TEST(QueryA20Status, WithoutADriverTheDriverIsNotAsked) {
  HostRun run;
  A20Status status = {};
  RunLibrary(run, "--a20=on", {}, [&] { ShowA20Status(status, DorvantLabels); });
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.out(), "  --> Real: Enabled\r\n");
  EXPECT_TRUE(run.pc.xms.records.empty());
  EXPECT_TRUE(run.pc.trace.empty());
}

TEST(QueryA20Status, UnrequestedPortsAreNotRead) {
  HostRun run;
  A20Status status = {};
  RunLibrary(run, "", {}, [&] {
    XmsEntry = kEntry;
    QueryA20Status(status);
  });
  EXPECT_EQ(run.result.fault, "");
  EXPECT_TRUE(run.pc.trace.empty());
  EXPECT_EQ(run.pc.xms.calls[0x07], 1u);
}

struct PrintCase {
  const char* name;
  bool driver;
  A20Status status;
  const char* dorvant;
  const char* belmiro;
};

TEST(PrintA20Status, LinesInOrder) {
  const PrintCase cases[] = {
      {"DriverNoSwitches", true, {true, false, false, false, false, false},
       "  --> XMS:  Enabled\r\n  --> Real: Disabled\r\n",
       "  --> XMS A20 Line:  Enabled\r\n  --> Real A20 Line: Disabled\r\n"},
      {"NoDriver", false, {true, true, false, false, false, false}, "  --> Real: Enabled\r\n",
       "  --> Real A20 Line: Enabled\r\n"},
      // AT before PS/2, although port 92h is probed first.
      {"Both", true, {false, true, true, false, true, true},
       "  --> XMS:  Disabled\r\n  --> Real: Enabled\r\n  --> AT:   Enabled\r\n"
       "  --> PS/2: Disabled\r\n",
       "  --> XMS A20 Line:  Disabled\r\n  --> Real A20 Line: Enabled\r\n"
       "  --> AT A20 Line:   Enabled\r\n  --> PS/2 A20 Line: Disabled\r\n"},
      {"PsOnlyNoDriver", false, {false, false, false, true, false, true},
       "  --> Real: Disabled\r\n  --> PS/2: Enabled\r\n",
       "  --> Real A20 Line: Disabled\r\n  --> PS/2 A20 Line: Enabled\r\n"},
      {"AtOnly", true, {true, true, false, true, true, false},
       "  --> XMS:  Enabled\r\n  --> Real: Enabled\r\n  --> AT:   Disabled\r\n",
       "  --> XMS A20 Line:  Enabled\r\n  --> Real A20 Line: Enabled\r\n"
       "  --> AT A20 Line:   Disabled\r\n"},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun run;
    RunLibrary(run, "", {}, [&] {
      if (c.driver) XmsEntry = kEntry;
      PrintA20Status(c.status, DorvantLabels);
      PrintA20Status(c.status, BelmiroLabels);
    });
    EXPECT_EQ(run.result.fault, "");
    EXPECT_EQ(run.out(), std::string(c.dorvant) + c.belmiro);
    EXPECT_TRUE(run.pc.xms.records.empty());  // printing asks nobody
  }
}

TEST(A20Labels, OneWidthPerSet) {
  for (const A20Labels* set : {&DorvantLabels, &BelmiroLabels}) {
    size_t width = std::string(set->Xms).size();
    EXPECT_EQ(std::string(set->Real).size(), width);
    EXPECT_EQ(std::string(set->At).size(), width);
    EXPECT_EQ(std::string(set->Ps2).size(), width);
  }
  EXPECT_EQ(std::string(DorvantLabels.Xms).size(), 12u);
  EXPECT_EQ(std::string(BelmiroLabels.Xms).size(), 21u);
}

TEST(ShowA20Status, EverythingEnabled) {
  HostRun run;
  A20Status status = {};
  RunLibrary(run, "--a20=on --port92=02", {"/AT", "/PS2"}, [&] {
    XmsEntry = kEntry;
    ScanSwitches(status);
    ShowA20StatusWithHeading(status);
    ShowA20Status(status, BelmiroLabels);
  });
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.out(),
            "A20 Status:\r\n"
            "  --> XMS:  Enabled\r\n"
            "  --> Real: Enabled\r\n"
            "  --> AT:   Enabled\r\n"
            "  --> PS/2: Enabled\r\n"
            "  --> XMS A20 Line:  Enabled\r\n"
            "  --> Real A20 Line: Enabled\r\n"
            "  --> AT A20 Line:   Enabled\r\n"
            "  --> PS/2 A20 Line: Enabled\r\n");
}

// Every probe runs before the heading, so a failing query leaves no part of
// the panel behind, heading included, and the panel's own probes after it
// never run.
TEST(ShowA20Status, FailingQueryEndsTheRunBeforeTheHeading) {
  HostRun run;
  A20Status status = {};
  bool returned = false;
  RunLibrary(run, "--xms-script=07:0001:80", {"/AT", "/PS2"}, [&] {
    XmsEntry = kEntry;
    ScanSwitches(status);
    ShowA20StatusWithHeading(status);
    returned = true;
  });
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.out(), "isXMSA20Enabled Error: 80h\r\n");
  EXPECT_FALSE(returned);
  EXPECT_TRUE(run.pc.trace.empty());
}

}  // namespace
