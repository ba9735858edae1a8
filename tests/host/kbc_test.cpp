// The keyboard-controller routines over the simulated 8042: the exact port
// traffic of the waits and sequences, what they do on stuck, silent and slow
// controllers, the output-port arithmetic and the command byte they leave;
// and the model's own reset line.
#include <gtest/gtest.h>

#include "kbc_util.h"
#include "kbc.h"
#include "machine.h"

namespace {

using kbc_test::Build;
using kbc_test::Expect;
using kbc_test::FirstWaitRunsOut;
using kbc_test::SilentRead;
using kbc_test::SilentWrite;
using kbc_test::StuckInputRead;
using kbc_test::StuckInputWrite;
using kbc_test::Lines;
using kbc_test::ReadSequence;
using kbc_test::RunOn;
using kbc_test::StatusReads;
using kbc_test::Traffic;
using kbc_test::WriteSequence;

constexpr size_t kBound = 65536;

// --- The waits and primitives one by one --------------------------------------

enum class Step { WaitInputEmpty, WaitOutputFull, WaitOutputEmpty, ReadData, WriteCommandD0, WriteData12 };

struct PrimitiveCase {
  const char* name;
  const char* machine;
  Step step;
  Expect traffic;
};

class KbcPrimitive : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(KbcPrimitive, PollsWithinTheBound) {
  const PrimitiveCase& c = GetParam();
  sim::Pc pc;
  Build(pc, c.machine);
  sim::RunResult result = RunOn(pc, [&] {
    switch (c.step) {
      case Step::WaitInputEmpty: KbcWaitInputEmpty(); break;
      case Step::WaitOutputFull: KbcWaitOutputFull(); break;
      case Step::WaitOutputEmpty: KbcWaitOutputEmpty(); break;
      case Step::ReadData: KbcReadData(); break;
      case Step::WriteCommandD0: KbcWriteCommand(0xD0); break;
      case Step::WriteData12: KbcWriteData(0x12); break;
    }
  });
  EXPECT_EQ(result.fault, "");
  EXPECT_EQ(Traffic(pc.trace), c.traffic.lines());
}

INSTANTIATE_TEST_SUITE_P(
    Waits, KbcPrimitive,
    ::testing::Values(
        // An idle, ready controller: nothing waits in the output buffer.
        PrimitiveCase{"ReadyInputEmpty", "", Step::WaitInputEmpty, Expect().Reads(1)},
        PrimitiveCase{"ReadyOutputEmpty", "", Step::WaitOutputEmpty, Expect().Reads(1)},
        PrimitiveCase{"ReadyOutputFull", "", Step::WaitOutputFull, Expect().Reads(kBound)},
        // Bit 0 never set: the read still happens, after the whole bound,
        // and gets the last byte the register held.
        PrimitiveCase{"ReadyReadData", "", Step::ReadData, Expect().Answer(0x00, kBound)},
        PrimitiveCase{"SilentReadData", "--kbc=silent:3C", Step::ReadData,
                      Expect().Answer(0x3C, kBound)},
        PrimitiveCase{"ReadyWriteCommand", "", Step::WriteCommandD0, Expect().Command(0xD0)},
        PrimitiveCase{"ReadyWriteData", "", Step::WriteData12, Expect().Data(0x12)},
        // Bit 1 stuck: every write still goes out, after the bound.
        PrimitiveCase{"StuckInputWait", "--kbc=stuck-input", Step::WaitInputEmpty,
                      Expect().Reads(kBound)},
        PrimitiveCase{"StuckInputCommand", "--kbc=stuck-input", Step::WriteCommandD0,
                      Expect().Command(0xD0, kBound)},
        PrimitiveCase{"StuckInputData", "--kbc=stuck-input", Step::WriteData12,
                      Expect().Data(0x12, kBound)},
        // Bit 0 stuck at 1: waiting for it to clear runs out without ever
        // reading port 60h; reading finds it set at once.
        PrimitiveCase{"StuckOutputEmpty", "--kbc=stuck-output:5A", Step::WaitOutputEmpty,
                      Expect().Reads(kBound)},
        PrimitiveCase{"StuckOutputFull", "--kbc=stuck-output:5A", Step::WaitOutputFull,
                      Expect().Reads(1)},
        PrimitiveCase{"StuckOutputRead", "--kbc=stuck-output:5A", Step::ReadData,
                      Expect().Answer(0x5A)},
        // A byte nobody took is not drained by the wait either.
        PrimitiveCase{"StaleOutputEmpty", "--kbc-stale=5A", Step::WaitOutputEmpty,
                      Expect().Reads(kBound)},
        PrimitiveCase{"StaleRead", "--kbc-stale=5A", Step::ReadData, Expect().Answer(0x5A)}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& row) { return row.param.name; });

// --- Whole sequences on controllers that misbehave ----------------------------

enum class Sequence { ReadOutputPort, WriteA20On, WriteA20Off };

struct SequenceCase {
  const char* name;
  const char* machine;
  Sequence sequence;
  Expect traffic;
  uint8_t result;  // what KbcReadOutputPort returned
  uint8_t output_port;
  uint8_t command_byte;
};

class KbcSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(KbcSequence, TrafficAndState) {
  const SequenceCase& c = GetParam();
  sim::Pc pc;
  Build(pc, c.machine);
  uint8_t result = 0;
  sim::RunResult run = RunOn(pc, [&] {
    if (c.sequence == Sequence::ReadOutputPort) result = KbcReadOutputPort();
    if (c.sequence == Sequence::WriteA20On) KbcWriteA20(0x02);
    if (c.sequence == Sequence::WriteA20Off) KbcWriteA20(0x00);
  });
  EXPECT_EQ(run.fault, "");
  EXPECT_TRUE(pc.board.resets.empty());
  EXPECT_EQ(Traffic(pc.trace), c.traffic.lines());
  if (c.sequence == Sequence::ReadOutputPort) {
    EXPECT_EQ(result, c.result);
  }
  EXPECT_EQ(pc.kbc.output_port, c.output_port);
  EXPECT_EQ(pc.kbc.command_byte, c.command_byte);
  // The sequences keep to the controller; interrupts are the caller's.
  EXPECT_TRUE(pc.interrupts_enabled);
}

// slow:3 takes each byte at the third status read after it was written and
// answers three reads after taking the command: each wait behind a write
// takes 3 reads, the data wait 6. The last byte, 47h, is still in the input
// buffer when the sequence returns.
Expect SlowRead3() {
  Expect e;
  e.Reads(1).Command(0x60, 1).Data(0x74, 3).Command(0xD0, 3).Answer(0xDD, 6);
  e.Command(0x60, 1).Data(0x47, 3);
  return e;
}

Expect SlowWrite3() {
  Expect e;
  e.Reads(1).Command(0x60, 1).Data(0x74, 3).Command(0xD0, 3).Answer(0xDD, 6);
  e.Command(0xD1, 1).Data(0xDF, 3).Command(0x60, 3).Data(0x47, 3);
  return e;
}

INSTANTIATE_TEST_SUITE_P(
    Controllers, KbcSequence,
    ::testing::Values(
        // 7 status reads, 5 writes, 1 data read between the third and fourth.
        SequenceCase{"ReadReady", "", Sequence::ReadOutputPort, ReadSequence(0xDD), 0xDD, 0xDD,
                     0x47},
        // 9 status reads, 7 writes, 1 data read.
        SequenceCase{"WriteReady", "", Sequence::WriteA20On, WriteSequence(0xDD, 0xDF), 0, 0xDF,
                     0x47},
        // A locked-up controller takes nothing: all writes still go out,
        // each after the bound, and the state stays as it was.
        SequenceCase{"ReadStuckInput", "--kbc=stuck-input", Sequence::ReadOutputPort,
                     StuckInputRead(0x00), 0x00, 0xDD, 0x45},
        SequenceCase{"WriteStuckInput", "--kbc=stuck-input", Sequence::WriteA20On,
                     StuckInputWrite(0x00, 0x03), 0, 0xDD, 0x45},
        // The stuck byte comes back as the answer; with bit 0 clear it is
        // written back with bit 0 set, so the machine is not reset.
        SequenceCase{"ReadStuckOutput", "--kbc=stuck-output:5A", Sequence::ReadOutputPort,
                     FirstWaitRunsOut(ReadSequence(0x5A)), 0x5A, 0xDD, 0x47},
        SequenceCase{"WriteStuckOutput", "--kbc=stuck-output:9C", Sequence::WriteA20On,
                     FirstWaitRunsOut(WriteSequence(0x9C, 0x9F)), 0, 0x9F, 0x47},
        // A key release nobody read: it is taken for the answer.
        SequenceCase{"ReadStale", "--kbc-stale=9C", Sequence::ReadOutputPort,
                     FirstWaitRunsOut(ReadSequence(0x9C)), 0x9C, 0xDD, 0x47},
        SequenceCase{"WriteStale", "--kbc-stale=9C", Sequence::WriteA20Off,
                     FirstWaitRunsOut(WriteSequence(0x9C, 0x9D)), 0, 0x9D, 0x47},
        // No answer: the data wait runs out and port 60h gives its old byte.
        SequenceCase{"ReadSilent", "--kbc=silent:3C", Sequence::ReadOutputPort, SilentRead(0x3C),
                     0x3C, 0xDD, 0x47},
        SequenceCase{"WriteSilent", "--kbc=silent", Sequence::WriteA20On, SilentWrite(0x00, 0x03),
                     0, 0x03, 0x47},
        SequenceCase{"WriteSilentDisable", "--kbc=silent:FF", Sequence::WriteA20Off,
                     SilentWrite(0xFF, 0xFD), 0, 0xFD, 0x47},
        // Slow but within the bound: the right answer, the last byte still
        // on its way (the command byte is 74h until the controller takes 47h).
        SequenceCase{"ReadSlow", "--kbc=slow:3", Sequence::ReadOutputPort, SlowRead3(), 0xDD, 0xDD,
                     0x74},
        SequenceCase{"WriteSlow", "--kbc=slow:3", Sequence::WriteA20On, SlowWrite3(), 0, 0xDF,
                     0x74}),
    [](const ::testing::TestParamInfo<SequenceCase>& row) { return row.param.name; });

TEST(KbcSequence, StatusReadCountsOfExhaustedWaits) {
  struct Case {
    const char* machine;
    Sequence sequence;
    size_t status_reads;
  } cases[] = {
      {"", Sequence::ReadOutputPort, 7},
      {"", Sequence::WriteA20On, 9},
      // Every wait behind a write runs out, and so does the data wait.
      {"--kbc=stuck-input", Sequence::ReadOutputPort, 1 + 6 * kBound},
      {"--kbc=stuck-input", Sequence::WriteA20On, 1 + 8 * kBound},
      {"--kbc=stuck-output:DD", Sequence::ReadOutputPort, kBound + 6},
      {"--kbc=stuck-output:DD", Sequence::WriteA20On, kBound + 8},
      {"--kbc=silent", Sequence::ReadOutputPort, kBound + 6},
      {"--kbc=silent", Sequence::WriteA20On, kBound + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + (c.sequence == Sequence::ReadOutputPort ? " read" : " write"));
    sim::Pc pc;
    Build(pc, c.machine);
    RunOn(pc, [&] {
      if (c.sequence == Sequence::ReadOutputPort) KbcReadOutputPort();
      else KbcWriteA20(0x02);
    });
    EXPECT_EQ(StatusReads(pc.trace), c.status_reads);
  }
}

// The bound is exactly 65536 reads: an answer that comes with the 65536th
// read of the data wait is taken, one that would come with the 65538th is
// not (slow:N answers at read 2N of the data wait).
TEST(KbcSequence, AnswerAtTheLastReadOfTheBound) {
  struct Case {
    const char* machine;
    uint8_t result;
  } cases[] = {
      {"--kbc=slow:32768", 0xDD},
      {"--kbc=slow:32769", 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc;
    Build(pc, c.machine);
    uint8_t result = 0xAA;
    RunOn(pc, [&] { result = KbcReadOutputPort(); });
    EXPECT_EQ(result, c.result);
    Lines traffic = Traffic(pc.trace);
    ASSERT_EQ(traffic.size(), 12u);
    EXPECT_EQ(traffic[6], "64h x65536");  // the data wait
    EXPECT_EQ(traffic[7], Expect().In(0x60, c.result).lines()[0]);
  }
}

// The same for a wait behind a write: a byte taken at the 65536th read
// counts as taken; one that needs a read more is overwritten by the next
// write, and the controller never sees the command it belonged to.
TEST(KbcSequence, InputTakenAtTheLastReadOfTheBound) {
  struct Case {
    const char* machine;
    uint8_t command_byte;
  } cases[] = {
      {"--kbc=slow:65536", 0x47},
      {"--kbc=slow:65537", 0x45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    sim::Pc pc;
    Build(pc, c.machine);
    RunOn(pc, [&] {
      KbcKeyboardOn();
      KbcWaitInputEmpty();  // gives the controller time to take 47h
      KbcWaitInputEmpty();
    });
    EXPECT_EQ(pc.kbc.command_byte, c.command_byte);
  }
}

// --- The output-port byte written back ----------------------------------------

struct ArithmeticCase {
  const char* machine;
  uint8_t bit;
  uint8_t answer;
  uint8_t written;
};

class KbcOutputPort : public ::testing::TestWithParam<ArithmeticCase> {};

// Bit 1 becomes the bit value, every other bit is written back as read, and
// bit 0, the reset line, is written as 1 even where it reads back as 0.
TEST_P(KbcOutputPort, WritesBackTheByteWithBitOneReplaced) {
  const ArithmeticCase& c = GetParam();
  Lines through_write_a20;
  for (bool through_set_a20 : {false, true}) {
    SCOPED_TRACE(through_set_a20 ? "KbcSetA20" : "KbcWriteA20");
    sim::Pc pc;
    Build(pc, c.machine);
    sim::RunResult run = RunOn(pc, [&] {
      if (through_set_a20) KbcSetA20(c.bit != 0);
      else KbcWriteA20(c.bit);
    });
    EXPECT_EQ(run.fault, "");
    EXPECT_TRUE(pc.board.resets.empty());
    EXPECT_EQ(Traffic(pc.trace), WriteSequence(c.answer, c.written).lines());
    EXPECT_EQ(pc.kbc.output_port, c.written);
    EXPECT_EQ(sim::A20Line(pc), c.bit != 0);
    if (!through_set_a20) through_write_a20 = Traffic(pc.trace);
    else EXPECT_EQ(Traffic(pc.trace), through_write_a20);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, KbcOutputPort,
    ::testing::Values(ArithmeticCase{"--kbc-out=DD", 0x02, 0xDD, 0xDF},
                      ArithmeticCase{"--kbc-out=DF", 0x00, 0xDF, 0xDD},
                      // Already as asked: the whole sequence still runs.
                      ArithmeticCase{"--kbc-out=DF", 0x02, 0xDF, 0xDF},
                      ArithmeticCase{"--kbc-out=DD", 0x00, 0xDD, 0xDD},
                      ArithmeticCase{"--kbc-out=FD", 0x02, 0xFD, 0xFF},
                      ArithmeticCase{"--kbc-out=FF", 0x00, 0xFF, 0xFD},
                      // Controllers that read the reset line back as 0 (DOSBox
                      // answers only the A20 bit): written back with bit 0 set.
                      ArithmeticCase{"--kbc-out=00", 0x02, 0x00, 0x03},
                      ArithmeticCase{"--kbc-out=02", 0x00, 0x02, 0x01},
                      ArithmeticCase{"--kbc-out=DC", 0x02, 0xDC, 0xDF}));

// Whatever command byte was in force, each sequence leaves 47h; the old
// one is never read back.
TEST(KbcCommandByte, LeftAt47h) {
  for (const char* machine : {"", "--kbc-cmd=45", "--kbc-cmd=00", "--kbc-cmd=74",
                              "--kbc-cmd=47", "--kbc-cmd=FF"}) {
    for (Sequence sequence : {Sequence::ReadOutputPort, Sequence::WriteA20On}) {
      SCOPED_TRACE(std::string(machine) +
                   (sequence == Sequence::ReadOutputPort ? " read" : " write"));
      sim::Pc pc;
      Build(pc, machine);
      RunOn(pc, [&] {
        if (sequence == Sequence::ReadOutputPort) KbcReadOutputPort();
        else KbcWriteA20(0x02);
      });
      EXPECT_EQ(pc.kbc.command_byte, 0x47);
      for (const sim::PortAccess& access : pc.trace) {
        EXPECT_FALSE(access.write && access.port == 0x64 && access.value == 0x20)
            << "the command byte is never read";
      }
    }
  }
}

// --- The model itself ---------------------------------------------------------

// The output port's bit 0 is the processor's reset line: writing it as 0
// resets the machine, and the run ends there.
TEST(Kbc8042Model, OutputPortBitZeroIsTheResetLine) {
  struct Case {
    uint8_t value;
    bool reset;
  } cases[] = {{0x02, true}, {0x00, true}, {0xDE, true}, {0x01, false}, {0x03, false},
               {0xDF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "D1h with " << int(c.value));
    sim::Pc pc;
    Build(pc, "");
    bool after_write = false;
    sim::RunResult run = RunOn(pc, [&] {
      PortOut(0x64, 0xD1);
      PortOut(0x60, c.value);
      after_write = true;
    });
    EXPECT_EQ(pc.kbc.output_port, c.value);
    EXPECT_EQ(after_write, !c.reset);
    if (c.reset) {
      EXPECT_EQ(pc.board.resets, std::vector<std::string>{"8042 output port bit 0"});
      EXPECT_EQ(run.fault, "processor reset by 8042 output port bit 0");
    } else {
      EXPECT_TRUE(pc.board.resets.empty());
      EXPECT_EQ(run.fault, "");
    }
  }
}

// On a slow controller the reset comes with the status read at which the
// controller takes the byte; that read is the last access of the run.
TEST(Kbc8042Model, SlowControllerResetsWhenItTakesTheByte) {
  sim::Pc pc;
  Build(pc, "--kbc=slow:1");
  int status_reads_returned = 0;
  sim::RunResult run = RunOn(pc, [&] {
    PortOut(0x64, 0xD1);
    PortIn(0x64);  // takes D1h
    ++status_reads_returned;
    PortOut(0x60, 0x02);
    PortIn(0x64);  // takes 02h: reset
    ++status_reads_returned;
  });
  EXPECT_EQ(status_reads_returned, 1);
  EXPECT_EQ(run.fault, "processor reset by 8042 output port bit 0");
  EXPECT_EQ(pc.board.resets, std::vector<std::string>{"8042 output port bit 0"});
  EXPECT_EQ(Traffic(pc.trace), (Lines{"out 64h=D1h", "64h x1", "out 60h=02h", "64h x1"}));
  EXPECT_EQ(pc.kbc.output_port, 0x02);
}

// What the status register shows: bit 0 while an answer waits, bit 2 as
// the command byte's system flag, bit 3 after a write to port 64h.
TEST(Kbc8042Model, StatusRegister) {
  sim::Pc pc;
  Build(pc, "");
  std::vector<uint8_t> status;
  uint8_t command_byte = 0;
  sim::RunResult run = RunOn(pc, [&] {
    status.push_back(PortIn(0x64));  // idle, system flag from 45h
    PortOut(0x64, 0x60);
    status.push_back(PortIn(0x64));  // command written
    PortOut(0x60, 0x30);             // system flag off
    status.push_back(PortIn(0x64));
    PortOut(0x64, 0x20);             // read the command byte
    status.push_back(PortIn(0x64));
    command_byte = PortIn(0x60);
    status.push_back(PortIn(0x64));
  });
  EXPECT_EQ(run.fault, "");
  EXPECT_EQ(status, (std::vector<uint8_t>{0x14, 0x1C, 0x10, 0x19, 0x18}));
  EXPECT_EQ(command_byte, 0x30);
}

// A command that waits for its parameter is dropped by the next command.
TEST(Kbc8042Model, NewCommandDropsAWaitingOne) {
  sim::Pc pc;
  Build(pc, "");
  RunOn(pc, [&] {
    PortOut(0x64, 0xD1);
    PortOut(0x64, 0x60);
    PortOut(0x60, 0x47);
  });
  EXPECT_EQ(pc.kbc.command_byte, 0x47);
  EXPECT_EQ(pc.kbc.output_port, 0xDD);
  EXPECT_TRUE(pc.board.resets.empty());
}

// Answers queue behind a byte nobody has read: the first read gets the old
// byte, the answer follows.
TEST(Kbc8042Model, AnswerWaitsBehindAStaleByte) {
  sim::Pc pc;
  Build(pc, "--kbc-stale=9C --kbc-out=DF");
  std::vector<uint8_t> data;
  RunOn(pc, [&] {
    PortOut(0x64, 0xD0);
    data.push_back(PortIn(0x60));
    data.push_back(uint8_t(PortIn(0x64) & 0x01));
    data.push_back(PortIn(0x60));
    data.push_back(uint8_t(PortIn(0x64) & 0x01));
  });
  EXPECT_EQ(data, (std::vector<uint8_t>{0x9C, 0x01, 0xDF, 0x00}));
}

TEST(Kbc8042Model, MachineOptions) {
  struct Case {
    const char* option;
    bool accepted;
  } cases[] = {
      {"--kbc=ready", true},         {"--kbc=slow:0", true},         {"--kbc=slow:100000", true},
      {"--kbc=stuck-input", true},   {"--kbc=stuck-output:9C", true}, {"--kbc=silent", true},
      {"--kbc=silent:FFh", true},    {"--kbc-cmd=74", true},         {"--kbc-stale=1C", true},
      {"--kbc=slow", false},         {"--kbc=slow:x", false},        {"--kbc=stuck-output", false},
      {"--kbc=stuck-input:1", false}, {"--kbc=ready:1", false},       {"--kbc=fast", false},
      {"--kbc-cmd=100", false},      {"--kbc-stale=", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    sim::Pc pc;
    std::string error;
    EXPECT_EQ(sim::BuildMachine(pc, c.option, &error), c.accepted) << error;
  }
  EXPECT_NE(sim::MachineOptionsHelp().find("--kbc=ready|slow:N|stuck-input|"), std::string::npos);
}

}  // namespace
