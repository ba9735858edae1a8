// The BIOS A20 service of the simulated PC (INT 15h AX = 2400h..2403h) as
// the library's call sees it: what comes back for each kind of BIOS, and
// what the service did to the line and through which port.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "bios_a20_call.h"
#include "library_run.h"
#include "machine.h"

namespace {

struct ServiceCase {
  const char* name;
  const char* machine;
  uint16_t function;
  bool done;
  bool unanswered;
  uint8_t ah;
  uint8_t al;     // checked for the status call only
  uint16_t bx;    // checked for the support call only
  bool line;      // the A20 line afterwards
  uint8_t gate_writes;  // the service's own writes to port 92h and the 8042
};

void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

class BiosA20Service : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(BiosA20Service, AnswersAndSwitchesAsItsKind) {
  const ServiceCase& c = GetParam();
  HostRun run;
  BiosA20Answer answer = {};
  RunLibrary(run, c.machine, {}, [&] { answer = CallBiosA20(c.function); });
  ASSERT_EQ(run.result.fault, "");
  EXPECT_EQ(answer.done, c.done);
  EXPECT_EQ(answer.unanswered, c.unanswered);
  if (!c.unanswered) {
    EXPECT_EQ(answer.AH, c.ah);
  }
  if (c.function == kBiosA20Status && c.done) {
    EXPECT_EQ(answer.AL, c.al);
  }
  if (c.function == kBiosA20Support && c.done) {
    EXPECT_EQ(answer.BX, c.bx);
  }
  EXPECT_EQ(sim::A20Line(run.pc), c.line);
  // The service is code outside the program: its port I/O is not the
  // program's, and the program made none.
  EXPECT_TRUE(run.pc.trace.empty());
  uint8_t writes = 0;
  for (const sim::DriverPortAccess& access : run.pc.driver_trace) {
    if (access.access.write) ++writes;
  }
  EXPECT_EQ(writes, c.gate_writes);
  EXPECT_EQ(run.pc.bios_a20.calls[c.function & 0x03], c.unanswered ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BiosA20Service,
    ::testing::Values(
        // A BIOS with the service: port 92h by default, one read-modify-write.
        ServiceCase{"EnableByPort92", "", kBiosA20Enable, true, false, 0x00, 0, 0, true, 1},
        ServiceCase{"DisableByPort92", "--port92=02", kBiosA20Disable, true, false, 0x00, 0, 0,
                    false, 1},
        // Through the 8042: D1h and the output port byte.
        ServiceCase{"EnableByKbc", "--bios-a20-gate=kbc", kBiosA20Enable, true, false, 0x00, 0,
                    0, true, 2},
        ServiceCase{"DisableByKbc", "--bios-a20-gate=kbc --a20=on", kBiosA20Disable, true,
                    false, 0x00, 0, 0, false, 2},
        // Claims success, does nothing.
        ServiceCase{"EnableDoingNothing", "--bios-a20-gate=none", kBiosA20Enable, true, false,
                    0x00, 0, 0, false, 0},
        // Through a port 92h that is not there: it reads FFh, bit 1 already
        // as asked, so the BIOS writes nothing (and the line stays off).
        ServiceCase{"EnableThroughAbsentPort92", "--port92=absent", kBiosA20Enable, true,
                    false, 0x00, 0, 0, false, 0},
        // A bit already as asked is not written again, as SeaBIOS does.
        ServiceCase{"DisableWithPort92Clear", "--a20=on", kBiosA20Disable, true, false, 0x00,
                    0, 0, true, 0},
        ServiceCase{"EnableWithPort92Set", "--port92=02", kBiosA20Enable, true, false, 0x00,
                    0, 0, true, 0},
        ServiceCase{"StatusOff", "", kBiosA20Status, true, false, 0x00, 0x00, 0, false, 0},
        ServiceCase{"StatusOn", "--a20=on", kBiosA20Status, true, false, 0x00, 0x01, 0, true,
                    0},
        // Status from port 92h's bit, as SeaBIOS answers: the 8042 holds the
        // line on while port 92h reads its bit clear, and the other way round
        // on a board without a gate.
        ServiceCase{"StatusFromPort92", "--a20=on --bios-a20-status=port92", kBiosA20Status,
                    true, false, 0x00, 0x00, 0, true, 0},
        ServiceCase{"StatusFromPort92Set", "--port92=02 --bios-a20-status=port92",
                    kBiosA20Status, true, false, 0x00, 0x01, 0, true, 0},
        ServiceCase{"StatusFromPort92NoGate", "--a20-gates=none --bios-a20-status=port92",
                    kBiosA20Status, true, false, 0x00, 0x00, 0, true, 0},
        ServiceCase{"Support", "", kBiosA20Support, true, false, 0x00, 0, 0x0003, false, 0},
        ServiceCase{"SupportClaimed", "--bios-a20-support=0001", kBiosA20Support, true, false,
                    0x00, 0, 0x0001, false, 0},
        // No service: CF set, AH = 86h, for every function.
        ServiceCase{"AbsentEnable", "--bios-a20=absent", kBiosA20Enable, false, false, 0x86,
                    0, 0, false, 0},
        ServiceCase{"AbsentStatus", "--bios-a20=absent --a20=on", kBiosA20Status, false, false,
                    0x86, 0, 0, true, 0},
        // A bare IRET: AX as loaded, so the call counts as unanswered.
        ServiceCase{"UnansweredSupport", "--bios-a20=unanswered", kBiosA20Support, false, true,
                    0, 0, 0, false, 0},
        ServiceCase{"UnansweredEnable", "--bios-a20=unanswered", kBiosA20Enable, false, true, 0,
                    0, 0, false, 0},
        // Switching refused with CF set (the 8042 locked); status still answers.
        ServiceCase{"FailingEnable", "--bios-a20=failing", kBiosA20Enable, false, false, 0x01,
                    0, 0, false, 0},
        ServiceCase{"FailingStatus", "--bios-a20=failing --a20=on", kBiosA20Status, true, false,
                    0x00, 0x01, 0, true, 0}),
    [](const ::testing::TestParamInfo<ServiceCase>& row) { return std::string(row.param.name); });

// Other INT 15h functions are unknown to this BIOS: CF set, AH = 86h.
TEST(BiosA20Service, OtherFunctionsAreUnknown) {
  HostRun run;
  RegisterPack pack = {};
  RunLibrary(run, "", {}, [&] {
    pack.AX = 0x8800;  // extended memory size
    CallInterrupt(kBiosSystemInterrupt, pack);
  });
  ASSERT_EQ(run.result.fault, "");
  EXPECT_NE(pack.EFLAGS & kFlagCarry, 0u);
  EXPECT_EQ(pack.AH, 0x86);
  EXPECT_EQ(run.pc.bios_a20.other_calls, 1u);
}

}  // namespace
