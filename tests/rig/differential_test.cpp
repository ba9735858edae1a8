// The real .EXE on the rig against the host build over the simulated PC:
// for each machine and command line, the same bytes on both console
// streams (write by write), the same exit code, the same port traffic and
// the same machine afterwards. A difference is a bug in one of the two
// builds, or in the rig.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "description.h"
#include "host.h"
#include "rig.h"
#include "tools/programs.h"

namespace {

struct Row {
  const char* program;
  const char* machine;
  std::vector<std::string> words;
  // VARNOSK counts driver calls in 55 ticks of virtual time, which the rig
  // also spends on every instruction: such rows run the rig without that
  // cost, so that virtual time is the devices' alone, as in the host build.
  bool untimed = false;
};

const Row kRows[] = {
    // TALMORE: port 92h.
    {"TALMORE", "", {}},
    {"TALMORE", "", {"E"}},
    {"TALMORE", "", {"enable"}},
    {"TALMORE", "--port92=02", {"D"}},
    {"TALMORE", "--port92=absent", {"E"}},
    {"TALMORE", "--port92=readonly", {"e"}},
    {"TALMORE", "--port92=FF", {"d"}},
    {"TALMORE", "", {"x", "E"}},
    {"TALMORE", "--stdout=fail:5", {"E"}},
    {"TALMORE", "--stdout=full:20", {"E"}},
    {"TALMORE", "--stdout=fail:6 --stderr=fail:5", {}},
    // KESTRIN: the 8042 output port.
    {"KESTRIN", "", {}},
    {"KESTRIN", "", {"e"}},
    {"KESTRIN", "--kbc-out=DF", {"D"}},
    {"KESTRIN", "", {"Enable"}},
    {"KESTRIN", "--kbc-out=00", {"e"}},
    {"KESTRIN", "--kbc=slow:3", {"e"}},
    {"KESTRIN", "--kbc-stale=9C", {"e"}},
    {"KESTRIN", "--kbc=stuck-output:9C", {"e"}},
    {"KESTRIN", "--kbc=silent:DF --kbc-out=DF", {"d"}},
    {"KESTRIN", "--kbc=stuck-input", {"E"}},
    {"KESTRIN", "--stdout=full:13", {"e"}},
    // DORVANT: the XMS driver, the memory wrap, both hardware sources.
    {"DORVANT", "", {}},
    {"DORVANT", "", {"E"}},
    {"DORVANT", "--a20=on", {"D"}},
    {"DORVANT", "", {"/?"}},
    {"DORVANT", "--port92=02", {"/ps2", "/at"}},
    {"DORVANT", "--a20=on", {"D", "/PS2", "/AT"}},
    {"DORVANT", "--xms-gate=port92", {"E", "/AT", "/PS2"}},
    {"DORVANT", "--xms-gate=none", {"E"}},
    // The driver's own 8042 waits on a slow controller: the same traffic and
    // the same extra time in both builds.
    {"DORVANT", "--kbc=slow:3", {"E", "/AT"}},
    {"DORVANT", "--a20=on --kbc=slow:1 --kbc-stale=9C", {"D", "/AT"}},
    {"DORVANT", "--xms-script=05:0000:82", {"E", "/AT"}},
    {"DORVANT", "--a20=on --xms-script=06:0000:94", {"D"}},
    {"DORVANT", "--port92=02", {"D", "/PS2"}},
    {"DORVANT", "--xms-script=07:model,07:0000:8E", {"E"}},
    {"DORVANT", "--xms=absent", {}},
    {"DORVANT", "--xms=absent --port92=02", {"D", "/AT", "/PS2"}},
    {"DORVANT", "--xms-check-al=81", {"E"}},
    // A nil entry: the programs take it for no driver and make no call.
    {"DORVANT", "--xms-entry=0000:0000", {"E", "/AT"}},
    {"DORVANT", "--xms-entry=C800:0000 --xms-version=0200 --hma=absent", {"E"}},
    {"DORVANT", "--start-tick=1573039 --a20=on", {"D", "/AT"}},
    // Where the XMS entry can be: one rule in both builds, the same fault at
    // the first far call where no driver can be. Below the program and in
    // upper memory a driver can be; everywhere else not, its last code byte
    // included, nor in the memory control block right below the PSP.
    {"DORVANT", "--xms-entry=0050:0000", {}},
    {"DORVANT", "--xms-entry=0FFE:000D", {}},
    {"DORVANT", "--xms-entry=0FFF:000D", {}},
    {"DORVANT", "--xms-entry=EFFF:000D", {}},
    {"DORVANT", "--xms-entry=0000:0400", {}},
    {"DORVANT", "--xms-entry=004F:000F", {}},
    {"DORVANT", "--xms-entry=0FFF:000E", {}},
    {"DORVANT", "--xms-entry=1000:0000", {}},
    {"DORVANT", "--xms-entry=1000:0100", {}},  // the program's own start
    {"DORVANT", "--xms-entry=5000:0000", {}},  // free memory above the block
    {"DORVANT", "--xms-entry=A000:0000", {}},
    {"DORVANT", "--xms-entry=BFFF:000F", {}},
    {"DORVANT", "--xms-entry=C000:0000", {}},
    {"DORVANT", "--xms-entry=C401:0010", {"E"}},  // where DOSBox-X's driver answers
    {"DORVANT", "--xms-entry=EFFF:000E", {}},
    {"DORVANT", "--xms-entry=F000:E000", {}},  // the rig's BIOS stand-ins
    // The last bytes below 1 MB: the processor decodes ahead across 1 MB,
    // the far call to the entry is still what ends the run.
    {"DORVANT", "--xms-entry=F000:FEFF", {}},
    {"DORVANT", "--xms-entry=F000:FFF0", {}},
    {"DORVANT", "--xms-entry=EFFF:FFFF", {}},
    {"DORVANT", "--xms-entry=FFFF:000F", {}},
    {"DORVANT", "--xms-entry=FFFF:0010", {}},  // 0000:0000 while A20 is off
    {"DORVANT", "--xms-entry=FFFF:FFF0", {}},
    {"DORVANT", "--xms-entry=FFFF:0010 --a20=on", {"E"}},
    // BELMIRO: both XMS tests, 55-tick pauses with HLT.
    {"BELMIRO", "", {}},
    {"BELMIRO", "", {"/?"}},
    {"BELMIRO", "", {"/I"}},
    {"BELMIRO", "", {"/PS2", "/AT"}},
    {"BELMIRO", "--a20=on", {}},
    {"BELMIRO", "--xms=absent", {}},
    {"BELMIRO", "--xms=absent --port92=02", {"/AT", "/PS2"}},
    {"BELMIRO", "--xms-gate=port92", {"/at", "/ps2"}},
    {"BELMIRO", "--xms-gate=none", {}},
    {"BELMIRO", "--xms-script=05:0000:82", {}},
    {"BELMIRO", "--xms-script=07:model,07:0001:00,07:model", {}},
    {"BELMIRO", "--xms-entry=0000:0000", {}},
    {"BELMIRO", "--start-tick=1573030", {"/AT"}},
    // VARNOSK: the speed test, with a slow driver so that a run stays short.
    {"VARNOSK", "--xms-cost=1000000", {}, true},
    {"VARNOSK", "--xms-cost=1000000", {"/R"}, true},
    {"VARNOSK", "--xms-cost=1000000", {"/I"}, true},
    {"VARNOSK", "--xms-cost=1000000 --a20=on", {"/R"}, true},
    {"VARNOSK", "--xms-cost=1000000 --xms-gate=none", {}, true},
    {"VARNOSK", "--xms-cost=1000000 --port92=02", {}, true},
    {"VARNOSK", "--xms-cost=1000000 --xms-script=05:0000:82", {}, true},
    {"VARNOSK", "--xms-cost=1000000 --start-tick=1573000", {}, true},
    // Failures inside the timed loops: the query's ends the run there, the
    // switches' pass with /I (AX 0101h fails: the test is on the whole word).
    {"VARNOSK", "--xms-cost=1000000 --xms-script=07:0000:80", {}, true},
    {"VARNOSK", "--xms-cost=1000000 --xms-script=05:0101:00", {"/I"}, true},
    {"VARNOSK", "--xms-cost=1000000 --a20=on --xms-script=06:0000:94", {"/R", "/I"}, true},
    {"VARNOSK", "--xms=absent", {}, true},
    {"VARNOSK", "", {"/?"}, true},
    {"VARNOSK", "--stdout=full:23", {"/?"}, true},
    {"VARNOSK", "--xms-cost=1000000 --stderr=fail:5", {}, true},
    // A fast driver: the counts are the same to the last batch.
    {"VARNOSK", "--xms-cost=20140", {}, true},
    // DOS loaded high, its local enable at the start and again at a DOS call
    // that finds the line off; drivers that refuse a disable at count 0 and
    // move the gate at the first enable only (as DOSBox-X's).
    {"DORVANT", "--dos=high", {"D"}},
    {"DORVANT", "--dos=high --xms-disable-at-zero=fail --xms-enable-gate=first", {"D", "/AT"}},
    {"DORVANT", "--xms-disable-at-zero=fail", {"D"}},
    {"DORVANT", "--dos=high --xms=absent", {"E"}},
    {"TALMORE", "--dos=high --xms-gate=port92", {"D"}},
    {"TALMORE", "--dos=high --xms-gate=port92 --xms-enable-gate=first", {"D"}},
    {"KESTRIN", "--dos=high", {"d"}},
    {"BELMIRO", "--dos=high --xms-disable-at-zero=fail --xms-enable-gate=first", {"/PS2"}},
    {"VARNOSK", "--xms-cost=1000000 --dos=high --xms-enable-gate=first", {}, true},
    {"VARNOSK", "--xms-cost=1000000 --dos=high --xms-disable-at-zero=fail", {"/R"}, true},
    {"A20SCAN", "--dos=high", {}},
    // Boards wired as QEMU's (last write wins, each device reads its own
    // bit), Bochs's (one latch behind both) and v86's (no gate).
    {"TALMORE", "--a20-gates=last-write --a20=on --port92=02", {"D"}},
    {"KESTRIN", "--a20-gates=last-write --a20=on --port92=02", {"d"}},
    {"KESTRIN", "--a20-gates=one-latch --port92=02", {}},
    {"DORVANT", "--a20-gates=last-write --a20=on --port92=02", {"D", "/AT", "/PS2"}},
    {"DORVANT", "--a20-gates=one-latch", {"E", "/AT", "/PS2"}},
    {"DORVANT", "--a20-gates=one-latch --xms-gate=port92", {"E", "/AT", "/PS2"}},
    {"BELMIRO", "--a20-gates=one-latch", {"/AT", "/PS2"}},
    {"A20SCAN", "--a20-gates=last-write", {}},
    {"A20SCAN", "--a20-gates=none --kbc-out=00", {}},
    {"DORVANT", "--a20-gates=none", {"D", "/AT", "/PS2"}},
    // A20SCAN: every source, then every method away and back, with INT 15h
    // reaching the BIOS A20 service.
    {"A20SCAN", "", {}},
    {"A20SCAN", "", {"/?"}},
    {"A20SCAN", "", {"/I"}},
    {"A20SCAN", "--a20=on", {}},
    {"A20SCAN", "--bios-a20=absent --kbc-d1=ignore --xms-gate=none", {}},
    {"A20SCAN", "--bios-a20-gate=none", {}},
    {"A20SCAN", "--bios-a20=unanswered --xms=absent", {}},
    {"A20SCAN", "--bios-a20=failing --port92=absent", {}},
    {"A20SCAN", "--bios-a20-gate=kbc --port92=02 --xms-gate=port92", {}},
    {"A20SCAN", "--a20=on --xms-script=05:0001:00", {}},
    {"A20SCAN", "--xms-script=05:model,06:0001:00", {}},
    {"A20SCAN", "--xms-script=07:0000:80,05:0000:82", {}},
    {"A20SCAN", "--stdout=full:700", {}},
    {"A20SCAN", "--a20-settle=3", {}},
    {"A20SCAN", "--a20-settle=5 --a20=on --port92=02", {}},
    {"A20SCAN", "--kbc=silent:DD --xms-script=05:model,06:0001:00", {}},
    // The older machines: an 8086 (the FLAGS test, no A20 line), a 286, a
    // board without 8042 or port 92h, a V86 task (the PE bit SMSW shows)
    // and a V86 manager. TALMORE and KESTRIN on a PC/XT: port 92h and the
    // 8042 read FFh, and KESTRIN's waits run to their bound.
    {"A20SCAN", "--cpu=8086 --kbc=absent --port92=absent --xms=absent", {}},
    {"A20SCAN", "--cpu=8086", {"/I"}},
    {"A20SCAN", "--cpu=286", {}},
    {"A20SCAN", "--cpu=286 --kbc=absent --port92=absent --bios-a20=absent --xms=absent", {}},
    {"A20SCAN", "--kbc=absent --bios-a20=absent --xms-gate=port92", {}},
    {"A20SCAN", "--cpu-v86=yes", {}},
    {"A20SCAN", "--v86-manager=jemm386", {}},
    // Keys from the 8042's answers (DOSBox): A20SCAN takes them out.
    {"A20SCAN", "--kbc-keys=answers --keys-typed=1E61", {}},
    {"A20SCAN", "--kbc-keys=answers --a20=on", {"/I"}},
    {"TALMORE", "--cpu=8086 --kbc=absent --port92=absent", {"E"}},
    {"KESTRIN", "--cpu=8086 --kbc=absent --port92=absent", {"E"}},
    // The programs built for the 80386 end at their start-up's processor
    // check on an older one; under a V86 task's PE bit they run.
    {"DORVANT", "--cpu=8086", {}},
    {"DORVANT", "--cpu=286", {"E"}},
    {"DORVANT", "--cpu=286 --cpu-v86=yes", {}},
    {"BELMIRO", "--cpu=8086", {}},
    {"BELMIRO", "--cpu=286", {}},
    {"VARNOSK", "--cpu=8086", {}},
    {"VARNOSK", "--cpu=286", {"/R"}},
    // FreeDOS's pieces on a board wired as QEMU's: HimemX "always on" (the
    // line on at load) and with its 8042 and port 92h routines, the kernel
    // in the HMA with its retry (endless when the driver cannot switch),
    // Jemm386 over HimemX and JemmEx, with and without the A20 emulation.
    {"TALMORE", "--a20-gates=last-write --a20=on --port92=02 --xms=himemx --dos=freedos-high",
     {"D"}},
    {"KESTRIN", "--a20-gates=last-write --a20=on --port92=02 --xms=himemx --dos=freedos-high",
     {"d"}},
    {"BELMIRO", "--a20-gates=last-write --a20=on --port92=02 --xms=himemx --dos=freedos-high",
     {}},
    {"BELMIRO", "--a20=on --xms=himemx --xms-method=kbc --dos=freedos-high", {"/AT", "/PS2"}},
    {"DORVANT", "--xms=himemx --xms-method=fast", {"D", "/AT", "/PS2"}},
    {"VARNOSK", "--xms-cost=1000000 --a20=on --xms=himemx", {}, true},
    {"A20SCAN", "--a20-gates=last-write --a20=on --port92=02 --xms=himemx", {}},
    {"A20SCAN", "--xms=himemx", {}},
    {"TALMORE", "--xms=himemx --v86-manager=jemm386 --dos=freedos-high", {"D"}},
    {"KESTRIN", "--a20=on --xms=himemx --v86-manager=jemm386", {"d"}},
    {"BELMIRO", "--a20=on --xms=himemx --v86-manager=jemm386", {"/AT", "/PS2"}},
    {"BELMIRO", "--v86-manager=jemmex --dos=freedos-high", {"/AT", "/PS2"}},
    {"A20SCAN", "--a20-gates=last-write --a20=on --port92=02 --v86-manager=jemmex", {}},
    {"A20SCAN", "--v86-manager=jemmex --v86-a20=off", {}},
    {"VARNOSK", "--xms-cost=1000000 --v86-manager=jemmex", {"/R"}, true},
};

std::string Trace(const std::vector<sim::PortAccess>& trace) {
  std::string text;
  for (const sim::PortAccess& access : trace) text += sim::PortAccessText(access) + "\n";
  return text;
}

// The XMS driver's own accesses, each after the program access it followed.
std::string DriverTrace(const sim::Pc& pc) {
  std::string text;
  for (const sim::DriverPortAccess& entry : pc.driver_trace) {
    text += std::to_string(entry.position) + ": " + sim::BusMasterName(entry.by) + " " +
            sim::PortAccessText(entry.access) + "\n";
  }
  return text + "in all " + std::to_string(pc.driver_port_accesses) + "\n";
}

std::string Writes(const sim::Console& console) {
  std::string text;
  for (const sim::ConsoleWrite& write : console.writes) {
    text += std::to_string(write.handle) + ":[" + write.bytes + "]\n";
  }
  return text;
}

// What the program left on the machine, as text for a readable diff.
std::string MachineState(const sim::Pc& pc) {
  char text[256];
  std::snprintf(text, sizeof text,
                "A20 %d port92 %02X kbc out %02X cmd %02X full %d xms enables %u "
                "calls 00:%llu 05:%llu 06:%llu 07:%llu multiplex %llu resets %zu IF %d "
                "dos enables %u",
                sim::A20Line(pc), pc.port92.value, pc.kbc.output_port, pc.kbc.command_byte,
                pc.kbc.output_full, pc.xms.local_enables, (unsigned long long)pc.xms.calls[0],
                (unsigned long long)pc.xms.calls[5], (unsigned long long)pc.xms.calls[6],
                (unsigned long long)pc.xms.calls[7], (unsigned long long)pc.xms.multiplex_calls,
                pc.board.resets.size(), pc.interrupts_enabled, pc.dos.xms_enables);
  std::string state = text;
  state += " keys";
  for (uint16_t key : sim::BufferedKeys(pc)) state += " " + std::to_string(key);
  return state;
}

std::string Describe(const Row& row) {
  std::string text = std::string(row.program) + " [" + row.machine + "]";
  for (const std::string& word : row.words) text += " " + word;
  return text;
}

// Failure messages name the row as one would type it.
void PrintTo(const Row& row, std::ostream* os) { *os << Describe(row); }

class Differential : public ::testing::TestWithParam<Row> {};

TEST_P(Differential, RigAndHostBuildAgree) {
  const Row& row = GetParam();
  SCOPED_TRACE(Describe(row));

  sim::Pc host;
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(host, row.machine, &error)) << error;
  sim::SetCommandLine(host, row.words);
  const Program* program = FindProgram(row.program);
  ASSERT_NE(program, nullptr);
  // The program's block, as its .EXE asks DOS for it (a20sim-run's too).
  ASSERT_TRUE(rig::ProgramBlockOf(rig::ExePath(A20_RIG_DOS_DIR, row.program), host.psp_segment,
                                  &host.program_paragraphs, &error))
      << error;
  sim::RunResult host_result = sim::RunProgram(host, program->entry);

  rig::RigRun rig;
  rig::RigOptions options;
  if (row.untimed) options.instruction_ns = 0;
  ASSERT_TRUE(rig::RunExe(rig, row.machine, rig::ExePath(A20_RIG_DOS_DIR, row.program),
                          row.words, options))
      << rig.error;

  EXPECT_EQ(rig.result.fault, host_result.fault);
  EXPECT_EQ(rig.result.exit_code, host_result.exit_code);
  EXPECT_EQ(rig.result.interrupts_on_at_exit, host_result.interrupts_on_at_exit);
  EXPECT_EQ(Writes(rig.pc.console), Writes(host.console));
  EXPECT_EQ(rig.out(), host.console.out.bytes);
  EXPECT_EQ(rig.err(), host.console.err.bytes);
  EXPECT_EQ(Trace(rig.pc.trace), Trace(host.trace));
  EXPECT_EQ(DriverTrace(rig.pc), DriverTrace(host));
  EXPECT_EQ(MachineState(rig.pc), MachineState(host));
  // Without the instructions' time the rig spends exactly the host build's
  // virtual time: the devices', the driver's, and nothing for the flag
  // that INT clears and IRET restores.
  if (row.untimed) {
    EXPECT_EQ(rig.pc.clock.now_ns, host.clock.now_ns);
  }
  // TALMORE, KESTRIN and A20SCAN are 8086 code: not one instruction an
  // 8086 lacks runs on any row, nor in the 386 programs' start-up before
  // it has found an older processor. Elsewhere the 386 programs' count
  // shows that the rig sees them.
  const bool older_processor = host_result.exit_code == 1 &&
                               host.console.err.bytes.find("80386") != std::string::npos;
  if (std::string(row.program) == "TALMORE" || std::string(row.program) == "KESTRIN" ||
      std::string(row.program) == "A20SCAN" || older_processor) {
    EXPECT_EQ(rig.result.counts.beyond_8086, 0u);
  } else {
    EXPECT_GT(rig.result.counts.beyond_8086, 0u);
  }
  // The driver saw the same calls with the same registers in.
  ASSERT_EQ(rig.pc.xms.records.size(), host.xms.records.size());
  for (size_t i = 0; i < host.xms.records.size(); ++i) {
    const sim::XmsCallRecord& a = rig.pc.xms.records[i];
    const sim::XmsCallRecord& b = host.xms.records[i];
    EXPECT_EQ(a.far_call, b.far_call) << "call " << i;
    // At the entry the function number is in AH and AL carries nothing: the
    // direct call loads AH alone, AL holds what the register held before.
    if (b.far_call) {
      EXPECT_EQ(a.received.AH, b.received.AH) << "call " << i;
    } else {
      EXPECT_EQ(a.received.AX, b.received.AX) << "call " << i;
    }
    EXPECT_EQ(a.returned.AX, b.returned.AX) << "call " << i;
    // The A20 functions give BL and leave BH as it came, which a direct
    // call does not load: BH counts where both calls brought the same.
    EXPECT_EQ(a.returned.BL, b.returned.BL) << "call " << i;
    if (a.received.BH == b.received.BH) {
      EXPECT_EQ(a.returned.BH, b.returned.BH) << "call " << i;
    }
    EXPECT_EQ(a.interrupts_enabled, b.interrupts_enabled) << "call " << i;
  }
}

// The two run commands on one command line: the same bytes on both streams
// (the runner's name aside) and the same exit status, where the runner
// itself answers (usage errors) as where the program runs.
struct CommandRow {
  const char* line;
  int status;
};

const CommandRow kCommandRows[] = {
    // A name that is no program.
    {"FOO", 2},
    {"talmore.com", 2},
    // A trace that cannot be written: refused before the run.
    {"--trace=/nonexistent/trace.txt TALMORE E", 2},
    {"--trace= TALMORE", 2},
    // Driver calls too cheap or too dear to simulate: VARNOSK would make
    // billions of them, or one batch would outlast the day.
    {"--xms-cost=0 VARNOSK", 2},
    {"--xms-cost=1 VARNOSK", 2},
    {"--xms-cost=50 VARNOSK", 2},
    {"--xms-cost=9223372036854775808 VARNOSK", 2},
    {"--xms-cost=18446744073709551615 VARNOSK", 2},
    // A nil XMS entry: the program takes it for no driver, no call is made.
    {"--xms-entry=0000:0000 DORVANT E", 0},
    // An entry in the last bytes below 1 MB: the far call's fault.
    {"--xms-entry=F000:FFF0 DORVANT", 3},
};

std::string WithoutRunnerName(std::string text) {
  const std::string rig = "a20rig-run: ";
  for (size_t at = text.find(rig); at != std::string::npos; at = text.find(rig, at)) {
    text.replace(at, rig.size(), "a20sim-run: ");
  }
  return text;
}

TEST(DifferentialCommand, RunCommandsAgree) {
  for (const CommandRow& row : kCommandRows) {
    SCOPED_TRACE(row.line);
    Command host = RunCommand(std::string(A20_SIM_RUN) + " " + row.line);
    Command rig = RunCommand(std::string(A20_RIG_RUN) + " " + row.line);
    EXPECT_EQ(host.status, row.status) << host.err;
    EXPECT_EQ(rig.status, host.status);
    EXPECT_EQ(WithoutRunnerName(rig.out), host.out);
    EXPECT_EQ(WithoutRunnerName(rig.err), host.err);
  }
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name = std::string(info.param.program) + "_" + std::to_string(info.index);
  return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, Differential, ::testing::ValuesIn(kRows), RowName);

}  // namespace
