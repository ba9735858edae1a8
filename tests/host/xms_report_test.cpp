// Finding the driver and reporting it: which installation-check answers
// mean a driver, what each of the three calls receives, and the four lines
// for the register values a driver hands back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library_run.h"
#include "xms.h"
#include "xms_report.h"
#include "driver_report.h"

namespace {

struct ReportRun {
  HostRun run;
  bool found = false;
  RegisterPack pack;
  FarAddress entry = {0xFFFF, 0xFFFF};
};

void Report(ReportRun& r, const std::string& machine) {
  RunLibrary(r.run, machine, {}, [&] {
    // Whatever the caller's pack held before, the report starts from zero.
    std::memset(&r.pack, 0xCC, sizeof r.pack);
    r.found = ReportXmsDriver(r.pack);
    r.entry = XmsEntry;
  });
  EXPECT_EQ(r.run.result.fault, "");
  EXPECT_EQ(r.run.result.exit_code, 0);
  EXPECT_EQ(r.run.err(), "");
}

TEST(ReportXmsDriver, InstallationCheckAnswers) {
  struct Case {
    const char* machine;
    bool driver;
  } cases[] = {
      {"--xms-check-al=80", true},
      {"--xms-check-al=80 --xms-check-ah=00", true},
      {"--xms-check-al=80 --xms-check-ah=FF", true},
      {"--xms-check-al=80 --xms-check-ah=80", true},
      {"--xms-check-al=00", false},
      {"--xms-check-al=81", false},
      {"--xms-check-al=FF", false},
      {"--xms-check-al=7F", false},
      {"--xms-check-al=01 --xms-check-ah=80", false},
      {"--xms=absent", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    ReportRun r;
    Report(r, c.machine);
    EXPECT_EQ(r.found, c.driver);
    if (c.driver) {
      EXPECT_EQ(r.run.out(), kDefaultDriverReport);
      EXPECT_EQ(r.entry.segment, 0x0FE1);
      EXPECT_EQ(r.entry.offset, 0x0010);
      EXPECT_EQ(r.run.pc.xms.multiplex_calls, 2u);
      EXPECT_EQ(r.run.pc.xms.calls[0x00], 1u);
    } else {
      // Nothing but the one line, and neither the entry-address call nor
      // function 00h.
      EXPECT_EQ(r.run.out(), "No XMS Driver\r\n");
      EXPECT_EQ(r.entry.segment, 0);
      EXPECT_EQ(r.entry.offset, 0);
      EXPECT_EQ(r.run.pc.xms.multiplex_calls, 1u);
      EXPECT_EQ(r.run.pc.xms.calls[0x00], 0u);
      EXPECT_EQ(r.run.pc.xms.records.size(), 1u);
    }
  }
}

TEST(ReportXmsDriver, ReportLines) {
  struct Case {
    const char* machine;
    const char* lines;
  } cases[] = {
      {"", kDefaultDriverReport},
      {"--xms-version=030A --xms-revision=0206 --hma=absent",
       "XMS Function Addr: 0FE1:0010\r\n"
       "XMS Version: 03.0Ah (3.10)\r\n"
       "Driver Version: 2.6 (02.06h)\r\n"
       "HMA: Absent\r\n"},
      // A zero byte is 0 in decimal and 00 in hex.
      {"--xms-revision=0300 --xms-entry=C83F:0010",
       "XMS Function Addr: C83F:0010\r\n"
       "XMS Version: 03.00h (3.0)\r\n"
       "Driver Version: 3.0 (03.00h)\r\n"
       "HMA: Present\r\n"},
      {"--xms-version=FFFF --xms-revision=0A64 --xms-entry=00A0:000A",
       "XMS Function Addr: 00A0:000A\r\n"
       "XMS Version: FF.FFh (255.255)\r\n"
       "Driver Version: 10.100 (0A.64h)\r\n"
       "HMA: Present\r\n"},
      {"--xms-version=0000 --xms-revision=0000 --xms-entry=CFFF:FFFF",
       "XMS Function Addr: CFFF:FFFF\r\n"
       "XMS Version: 00.00h (0.0)\r\n"
       "Driver Version: 0.0 (00.00h)\r\n"
       "HMA: Present\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    ReportRun r;
    Report(r, c.machine);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.run.out(), c.lines);
  }
}

TEST(ReportXmsDriver, HmaOnlyForExactlyOne) {
  struct Case {
    const char* dx;
    const char* line;
  } cases[] = {
      {"0001", "HMA: Present\r\n"},
      {"0000", "HMA: Absent\r\n"},
      {"0101", "HMA: Absent\r\n"},
      {"FFFF", "HMA: Absent\r\n"},
      {"0100", "HMA: Absent\r\n"},
      {"8001", "HMA: Absent\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    ReportRun r;
    Report(r, std::string("--hma=") + c.dx);
    const std::string& out = r.run.out();
    ASSERT_GE(out.size(), std::string(c.line).size());
    EXPECT_EQ(out.substr(out.size() - std::string(c.line).size()), c.line);
  }
}

// Each call gets the fields the one before left: the pack is cleared once,
// before the installation check, and then only AX or AH is written.
TEST(ReportXmsDriver, CallsSeeWhatTheCallBeforeLeft) {
  ReportRun r;
  // A check that also leaves AH and BX changed, so that a pack cleared or
  // reloaded between the calls would show.
  Report(r, "--xms-check-ah=5A --xms-check-bx=1234 --xms-entry=C83F:0010");
  ASSERT_TRUE(r.found);
  const std::vector<sim::XmsCallRecord>& records = r.run.pc.xms.records;
  ASSERT_EQ(records.size(), 3u);

  // The installation check: all 36 bytes zero but AX.
  RegisterPack zero = {};
  zero.AX = 0x4300;
  EXPECT_FALSE(records[0].far_call);
  EXPECT_EQ(std::memcmp(&records[0].received, &zero, sizeof zero), 0);
  EXPECT_FALSE(records[0].interrupts_enabled);

  // The entry-address call: AX = 4310h, everything else as the check
  // returned it.
  RegisterPack expected = records[0].returned;
  expected.AX = 0x4310;
  EXPECT_FALSE(records[1].far_call);
  EXPECT_EQ(records[1].received.BX, 0x1234);
  EXPECT_EQ(std::memcmp(&records[1].received, &expected, sizeof expected), 0);

  // Function 00h: AH = 00h, AL still 10h from 4310h, ES:BX as it came back,
  // the flags seeded from the caller's.
  expected = records[1].returned;
  expected.AH = 0x00;
  expected.EFLAGS = 0x0202;
  EXPECT_TRUE(records[2].far_call);
  EXPECT_EQ(records[2].received.AL, 0x10);
  EXPECT_EQ(records[2].received.ES, 0xC83F);
  EXPECT_EQ(records[2].received.BX, 0x0010);
  EXPECT_EQ(std::memcmp(&records[2].received, &expected, sizeof expected), 0);
  EXPECT_TRUE(records[2].interrupts_enabled);

  // The caller's pack holds what function 00h returned.
  EXPECT_EQ(std::memcmp(&r.pack, &records[2].returned, sizeof r.pack), 0);
  EXPECT_TRUE(r.run.result.interrupts_on_at_exit);
}

// A driver that answers the check but gives 0000:0000 as its entry cannot
// be called: a far call there would run the interrupt vectors. The address
// line shows what it gave, then the run goes on as without a driver.
TEST(ReportXmsDriver, NilEntryCountsAsNoDriver) {
  ReportRun r;
  Report(r, "--xms-entry=0000:0000");
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.run.out(), "XMS Function Addr: 0000:0000\r\nNo XMS Driver\r\n");
  EXPECT_EQ(r.entry.segment, 0);
  EXPECT_EQ(r.entry.offset, 0);
  EXPECT_EQ(r.run.pc.xms.multiplex_calls, 2u);
  EXPECT_EQ(r.run.pc.xms.calls[0x00], 0u);
}

// Only both words zero are nil: an entry in segment 0 above the vectors,
// or at offset 0 of another segment, is called.
TEST(ReportXmsDriver, HalfZeroEntryIsCalled) {
  for (const char* entry : {"0000:0500", "0FE1:0000"}) {
    SCOPED_TRACE(entry);
    ReportRun r;
    Report(r, std::string("--xms-entry=") + entry);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.run.pc.xms.calls[0x00], 1u);
  }
}

}  // namespace
