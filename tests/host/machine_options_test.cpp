// The machine options: every row parses its own option and names it in
// its message. (The README's table and the help: tests/rig/
// options_table_test.cpp, with the run commands' options.)
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "description.h"

namespace {

// Every row is reached by its own name, refuses a missing value and a value
// of nonsense, and names the option in its message.
TEST(MachineOptions, EveryRowParsesItsOwnOption) {
  std::set<std::string> names;
  for (const sim::MachineOption& option : sim::MachineOptions()) {
    std::string name = option.text.name;
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "listed twice";
    for (const std::string& given : {name, name + "=", name + "=%nonsense%"}) {
      sim::Pc pc;
      std::string error;
      EXPECT_FALSE(sim::BuildMachine(pc, given, &error)) << given;
      EXPECT_EQ(error, "bad machine option: " + given);
    }
  }
}

TEST(MachineOptions, UnknownOptionsAreNamedAsSuch) {
  for (const char* given : {"--frobnicate=1", "--trace=x", "--port92x=absent", "port92=absent"}) {
    SCOPED_TRACE(given);
    sim::Pc pc;
    std::string error;
    EXPECT_FALSE(sim::BuildMachine(pc, given, &error));
    EXPECT_EQ(error, std::string("unknown machine option: ") + given);
  }
}

}  // namespace
