// The console and command-line conventions every program shares: words of the
// command tail, and what happens when DOS cannot write.
#include <gtest/gtest.h>

#include "args.h"
#include "console.h"
#include "harness.h"

namespace {

std::vector<std::string> seen_words;
uint8_t seen_count;

// A program that only reports the words it was given.
void CollectWords() {
  seen_count = ArgCount();
  seen_words.clear();
  for (uint8_t n = 1; n <= seen_count + 1; ++n) {
    Text word = Arg(n);
    seen_words.emplace_back(word.chars, word.length);
  }
}

std::vector<std::string> WordsOf(uint8_t length_byte, const std::string& tail) {
  sim::Pc pc;
  sim::ResetPc(pc);
  sim::SetRawCommandTail(pc, length_byte, tail);
  sim::RunResult result = sim::RunProgram(pc, CollectWords);
  EXPECT_EQ(result.fault, "");
  EXPECT_EQ(result.exit_code, 0);
  // The word after the last one is always empty.
  EXPECT_EQ(seen_words.size(), seen_count + 1u);
  EXPECT_EQ(seen_words.back(), "");
  seen_words.pop_back();
  return seen_words;
}

struct TailCase {
  const char* name;
  uint8_t length_byte;
  std::string tail;
  std::vector<std::string> words;
};

class CommandTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTailTest, SplitsIntoWords) {
  const TailCase& c = GetParam();
  EXPECT_EQ(WordsOf(c.length_byte, c.tail), c.words);
}

std::string Every127(char fill) { return std::string(127, fill); }

INSTANTIATE_TEST_SUITE_P(
    Tails, CommandTailTest,
    ::testing::Values(
        TailCase{"Empty", 0, "\r", {}},
        TailCase{"OnlyBlanks", 3, "   \r", {}},
        TailCase{"TypicalDos", 7, " E /AT\r", {"E", "/AT"}},
        // Every byte from 00h to 20h separates words.
        TailCase{"ControlSeparators", 9, std::string("a\x00" "b\tc\x1F" "d\x20" "e", 9) + "\r",
                 {"a", "b", "c", "d", "e"}},
        TailCase{"ByteAbove20IsText", 3, "!~\x7F\r", {"!~\x7F"}},
        TailCase{"HighBytesAreText", 2, "\x80\xFF\r", {"\x80\xFF"}},
        // The length byte decides, not the 0Dh: text past it is not read.
        TailCase{"LengthCutsWord", 3, " abcdef\r", {"ab"}},
        TailCase{"NoCarriageReturn", 2, " E", {"E"}},
        // A length byte larger than the PSP holds is clamped to its 127
        // bytes.
        TailCase{"LengthTooLarge", 0xFF, Every127('x'), {Every127('x')}},
        TailCase{"Length128", 128, " " + std::string(126, 'y'), {std::string(126, 'y')}}),
    [](const ::testing::TestParamInfo<TailCase>& row) { return row.param.name; });

// A program that has lost its way and writes on and on is stopped once it
// has written 64 KiB, on the write that would go past them: no program of
// the toolkit writes more than a few KiB.
void WriteForever() {
  for (;;) WriteLine("0123456789012345678901234567890123456789012345678901234567890");
}

TEST(ConsoleFlood, StopsARunThatWritesOnAndOn) {
  sim::Pc pc;
  sim::ResetPc(pc);
  sim::RunResult result = sim::RunProgram(pc, WriteForever);
  EXPECT_EQ(result.fault, "output flood: more than 65536 bytes written to the console");
  EXPECT_LE(pc.console.out.bytes.size(), 0x10000u);
  EXPECT_GT(pc.console.out.bytes.size(), 0x10000u - 64);
}

TEST(Words, UpperCaseChangesOnlyAtoZ) {
  EXPECT_EQ(UpperCase('a'), 'A');
  EXPECT_EQ(UpperCase('z'), 'Z');
  EXPECT_EQ(UpperCase('E'), 'E');
  EXPECT_EQ(UpperCase('/'), '/');
  EXPECT_EQ(UpperCase('{'), '{');
  EXPECT_EQ(UpperCase('`'), '`');
  EXPECT_EQ(UpperCase(char(0xE4)), char(0xE4));
}

TEST(Words, TextIsComparesWholeWord) {
  const char chars[] = "/ATX";
  EXPECT_TRUE(TextIs(Text{chars, 3}, "/AT"));
  EXPECT_FALSE(TextIs(Text{chars, 4}, "/AT"));
  EXPECT_FALSE(TextIs(Text{chars, 2}, "/AT"));
  EXPECT_FALSE(TextIs(Text{chars, 3}, "/at"));
  EXPECT_TRUE(TextIs(Text{"", 0}, ""));
}

// A program that writes to both streams.
void WriteBoth() {
  WriteLine("first");
  WriteTextTo(kStdErr, "notice");
  WriteLineEndTo(kStdErr);
  WriteDecimal(4294967295u);
  WriteLineEnd();
}

struct OutputCase {
  const char* name;
  const char* machine;
  std::string out;
  std::string err;
  int exit_code;
};

class OutputErrorTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputErrorTest, StopsWithReportAndCode) {
  const OutputCase& c = GetParam();
  sim::Pc pc;
  std::string error;
  ASSERT_TRUE(sim::BuildMachine(pc, c.machine, &error)) << error;
  sim::RunResult result = sim::RunProgram(pc, WriteBoth);
  EXPECT_EQ(result.fault, "");
  EXPECT_EQ(result.exit_code, c.exit_code);
  EXPECT_EQ(pc.console.out.bytes, c.out);
  EXPECT_EQ(pc.console.err.bytes, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, OutputErrorTest,
    ::testing::Values(
        OutputCase{"AllWritten", "", "first\r\n4294967295\r\n", "notice\r\n", 0},
        // A failing call reports DOS's own error code, on the other stream.
        OutputCase{"StdoutAccessDenied", "--stdout=fail:5", "",
                   "Write error 5 on standard output\r\n", 5},
        OutputCase{"StdoutInvalidHandle", "--stdout=fail:6", "",
                   "Write error 6 on standard output\r\n", 6},
        // A short write is a full disk: 27h.
        OutputCase{"StdoutFullAtOnce", "--stdout=full:0", "",
                   "Write error 39 on standard output\r\n", 39},
        OutputCase{"StdoutFullMidLine", "--stdout=full:3", "fir",
                   "Write error 39 on standard output\r\n", 39},
        OutputCase{"StdoutFullLater", "--stdout=full:8", "first\r\n4",
                   "notice\r\nWrite error 39 on standard output\r\n", 39},
        OutputCase{"StderrFails", "--stderr=fail:5", "first\r\nWrite error 5 on standard error\r\n",
                   "", 5},
        // With both streams gone the code still tells what happened.
        OutputCase{"BothFail", "--stdout=fail:29 --stderr=fail:29", "", "", 29},
        // An error code beyond what an exit code holds does not become 0.
        OutputCase{"CodeTooLarge", "--stdout=fail:256", "",
                   "Write error 255 on standard output\r\n", 255}),
    [](const ::testing::TestParamInfo<OutputCase>& row) { return row.param.name; });

}  // namespace
