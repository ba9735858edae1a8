// The three XMS A20 wrappers in both variants: how each judges the driver's
// AX and BL, the error lines, IgnoreErrors, and that a failure ends the
// program instead of returning.
#include <gtest/gtest.h>

#include <string>

#include "library_run.h"
#include "xms.h"
#include "xms_direct.h"

namespace {

// Direct: the ordinary direct-call wrappers; InLoop: their inline forms of
// the timed loops, with the failure paths out of line.
enum class Variant { Pack, Direct, InLoop };

const char* VariantName(Variant variant) {
  switch (variant) {
    case Variant::Pack: return "Pack";
    case Variant::Direct: return "Direct";
    case Variant::InLoop: return "InLoop";
  }
  return "?";
}
enum class Wrapper { Query, Enable, Disable };

struct JudgeCase {
  const char* name;
  Wrapper wrapper;
  const char* script;  // FN:AX:BL for the one call
  bool ignore_errors;
  const char* out;     // what the run writes; "" = returned quietly
  bool returns;
  bool result;         // the query's result when it returns
};

class XmsWrappers : public ::testing::TestWithParam<std::tuple<Variant, JudgeCase>> {};

bool CallWrapper(Variant variant, Wrapper wrapper) {
  if (variant == Variant::Pack) {
    switch (wrapper) {
      case Wrapper::Query: return isXMSA20Enabled();
      case Wrapper::Enable: XMSA20Enable(); return false;
      case Wrapper::Disable: XMSA20Disable(); return false;
    }
  }
  if (variant == Variant::InLoop) {
    bool result = false;
    switch (wrapper) {
      case Wrapper::Query: result = XmsDirect::InLoop::isXMSA20Enabled(); break;
      case Wrapper::Enable: XmsDirect::InLoop::XMSA20Enable(); break;
      case Wrapper::Disable: XmsDirect::InLoop::XMSA20Disable(); break;
    }
    XmsCallsDone();
    return result;
  }
  switch (wrapper) {
    case Wrapper::Query: return XmsDirect::isXMSA20Enabled();
    case Wrapper::Enable: XmsDirect::XMSA20Enable(); return false;
    case Wrapper::Disable: XmsDirect::XMSA20Disable(); return false;
  }
  return false;
}

uint8_t FunctionOf(Wrapper wrapper) {
  return wrapper == Wrapper::Query ? 0x07 : wrapper == Wrapper::Enable ? 0x05 : 0x06;
}

TEST_P(XmsWrappers, JudgeTheAnswer) {
  Variant variant = std::get<0>(GetParam());
  const JudgeCase& c = std::get<1>(GetParam());
  HostRun run;
  bool returned = false;
  bool result = false;
  RunLibrary(run, std::string("--xms-script=") + c.script, {}, [&] {
    XmsEntry = FarAddress{0x0010, 0x0FE1};
    IgnoreErrors = c.ignore_errors;
    result = CallWrapper(variant, c.wrapper);
    returned = true;
  });
  EXPECT_EQ(run.result.fault, "");
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.out(), c.out);
  EXPECT_EQ(run.err(), "");
  EXPECT_EQ(returned, c.returns);
  if (c.returns && c.wrapper == Wrapper::Query) {
    EXPECT_EQ(result, c.result);
  }
  // Exactly one driver call, with the function in AH.
  uint8_t function = FunctionOf(c.wrapper);
  EXPECT_EQ(run.pc.xms.calls[function], 1u);
  ASSERT_EQ(run.pc.xms.records.size(), 1u);
  EXPECT_EQ(run.pc.xms.records[0].received.AH, function);
  // The caller's interrupts stay on: neither variant switches them.
  EXPECT_TRUE(run.pc.xms.records[0].interrupts_enabled);
  EXPECT_TRUE(run.result.interrupts_on_at_exit);
}

const JudgeCase kJudgeCases[] = {
    // Query: BL first, as a byte; then AX, any nonzero value meaning enabled.
    {"QueryEnabled", Wrapper::Query, "07:0001:00", false, "", true, true},
    {"QueryDisabled", Wrapper::Query, "07:0000:00", false, "", true, false},
    {"QueryAx0100", Wrapper::Query, "07:0100:00", false, "", true, true},
    {"QueryAxFFFF", Wrapper::Query, "07:FFFF:00", false, "", true, true},
    {"QueryAx8000", Wrapper::Query, "07:8000:00", false, "", true, true},
    {"QueryError80EvenWithAx1", Wrapper::Query, "07:0001:80", false,
     "isXMSA20Enabled Error: 80h\r\n", false, false},
    {"QueryError80", Wrapper::Query, "07:0000:80", false, "isXMSA20Enabled Error: 80h\r\n",
     false, false},
    {"QueryError01", Wrapper::Query, "07:0001:01", false, "isXMSA20Enabled Error: 01h\r\n",
     false, false},
    {"QueryErrorFF", Wrapper::Query, "07:0000:FF", false, "isXMSA20Enabled Error: FFh\r\n",
     false, false},
    {"QueryErrorIgnoresIgnoreErrors", Wrapper::Query, "07:0001:80", true,
     "isXMSA20Enabled Error: 80h\r\n", false, false},
    // Enable: AX exactly 0001h, whatever BL holds.
    {"EnableOk", Wrapper::Enable, "05:0001:00", false, "", true, false},
    {"EnableOkBl82", Wrapper::Enable, "05:0001:82", false, "", true, false},
    {"EnableOkBlFF", Wrapper::Enable, "05:0001:FF", false, "", true, false},
    {"EnableAx0Bl0", Wrapper::Enable, "05:0000:00", false, "XMSA20Enable Error: 00h\r\n",
     false, false},
    {"EnableAx2", Wrapper::Enable, "05:0002:00", false, "XMSA20Enable Error: 00h\r\n", false,
     false},
    {"EnableAx0101", Wrapper::Enable, "05:0101:00", false, "XMSA20Enable Error: 00h\r\n",
     false, false},
    {"EnableError82", Wrapper::Enable, "05:0000:82", false, "XMSA20Enable Error: 82h\r\n",
     false, false},
    {"EnableErrorAxFFFF", Wrapper::Enable, "05:FFFF:8E", false,
     "XMSA20Enable Error: 8Eh\r\n", false, false},
    {"EnableIgnored", Wrapper::Enable, "05:0000:82", true, "", true, false},
    {"EnableAx2Ignored", Wrapper::Enable, "05:0002:00", true, "", true, false},
    // Disable: the same rules, its own message.
    {"DisableOk", Wrapper::Disable, "06:0001:00", false, "", true, false},
    {"DisableOkBl94", Wrapper::Disable, "06:0001:94", false, "", true, false},
    {"DisableAx0Bl0", Wrapper::Disable, "06:0000:00", false, "XMSA20Disable Error: 00h\r\n",
     false, false},
    {"DisableAx2", Wrapper::Disable, "06:0002:00", false, "XMSA20Disable Error: 00h\r\n",
     false, false},
    {"DisableError94", Wrapper::Disable, "06:0000:94", false, "XMSA20Disable Error: 94h\r\n",
     false, false},
    {"DisableError82", Wrapper::Disable, "06:0000:82", false, "XMSA20Disable Error: 82h\r\n",
     false, false},
    {"DisableIgnored", Wrapper::Disable, "06:0000:94", true, "", true, false},
};

INSTANTIATE_TEST_SUITE_P(
    Judge, XmsWrappers,
    ::testing::Combine(::testing::Values(Variant::Pack, Variant::Direct, Variant::InLoop),
                       ::testing::ValuesIn(kJudgeCases)),
    [](const ::testing::TestParamInfo<std::tuple<Variant, JudgeCase>>& row) {
      return std::string(VariantName(std::get<0>(row.param))) + "_" +
             std::get<1>(row.param).name;
    });

// The wrappers over the driver's own functions: the line moves and the
// query sees it, in both variants.
TEST(XmsWrappers, FollowTheDriver) {
  for (Variant variant : {Variant::Pack, Variant::Direct, Variant::InLoop}) {
    SCOPED_TRACE(VariantName(variant));
    HostRun run;
    bool before = true, enabled = false, after = true;
    RunLibrary(run, "", {}, [&] {
      XmsEntry = FarAddress{0x0010, 0x0FE1};
      before = CallWrapper(variant, Wrapper::Query);
      CallWrapper(variant, Wrapper::Enable);
      enabled = CallWrapper(variant, Wrapper::Query);
      CallWrapper(variant, Wrapper::Disable);
      after = CallWrapper(variant, Wrapper::Query);
    });
    EXPECT_EQ(run.result.fault, "");
    EXPECT_EQ(run.out(), "");
    EXPECT_FALSE(before);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(after);
    EXPECT_FALSE(sim::A20Line(run.pc));
  }
}

// IgnoreErrors starts false in every run, whatever an earlier run left.
TEST(XmsWrappers, IgnoreErrorsStartsFalse) {
  HostRun first;
  RunLibrary(first, "", {}, [] { IgnoreErrors = true; });
  HostRun run;
  bool seen = true;
  RunLibrary(run, "", {}, [&] { seen = IgnoreErrors; });
  EXPECT_FALSE(seen);
}

}  // namespace
