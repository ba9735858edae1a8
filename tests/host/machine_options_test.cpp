// The machine options: the README's options table says what the option
// table says, and the usage text is made from the same rows.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "description.h"
#include "run_command.h"

namespace {

struct Row {
  std::string option;   // "--port92=present|absent|readonly|HEX"
  std::string meaning;  // the help text
  bool operator==(const Row& other) const {
    return option == other.option && meaning == other.meaning;
  }
};

std::ostream& operator<<(std::ostream& os, const Row& row) {
  return os << row.option << " | " << row.meaning;
}

// A table cell as plain text: code marks dropped, "\|" read as "|".
std::string Plain(const std::string& cell) {
  std::string text;
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '`') continue;
    if (cell[i] == '\\' && i + 1 < cell.size() && cell[i + 1] == '|') continue;
    text += cell[i];
  }
  size_t begin = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

// The cells of "| a | b |", split at every "|" that is not escaped.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|' && line[i - 1] != '\\') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

std::vector<Row> ReadmeRows() {
  std::ifstream readme(A20_README);
  EXPECT_TRUE(readme.good()) << A20_README;
  std::vector<Row> rows;
  std::string line;
  bool in_table = false;
  while (std::getline(readme, line)) {
    if (line == "| option | meaning |") {
      in_table = true;
      std::getline(readme, line);  // |---|---|
      continue;
    }
    if (!in_table) continue;
    if (line.empty() || line[0] != '|') break;
    std::vector<std::string> cells = Cells(line);
    EXPECT_EQ(cells.size(), 2u) << line;
    if (cells.size() == 2) rows.push_back({Plain(cells[0]), Plain(cells[1])});
  }
  return rows;
}

std::vector<Row> TableRows() {
  std::vector<Row> rows;
  auto add = [&](const sim::OptionHelp& text) {
    rows.push_back({text.values.empty() ? text.name : text.name + "=" + text.values, text.help});
  };
  for (const sim::MachineOption& option : sim::MachineOptions()) add(option.text);
  for (const sim::RunOption& option : sim::RunOptions()) add(option.text);
  return rows;
}

// The README's row for an option, as it should be written.
std::string Markdown(const Row& row) {
  std::string option, meaning;
  for (char c : row.option) option += c == '|' ? std::string("\\|") : std::string(1, c);
  for (char c : row.meaning) meaning += c == '|' ? std::string("\\|") : std::string(1, c);
  return "| `" + option + "` | " + meaning + " |";
}

TEST(MachineOptions, ReadmeTableIsTheOptionTable) {
  std::vector<Row> readme = ReadmeRows();
  std::vector<Row> table = TableRows();
  std::string expected;
  for (const Row& row : table) expected += Markdown(row) + "\n";
  EXPECT_EQ(readme, table) << "the README's options table should read:\n" << expected;
}

TEST(MachineOptions, HelpShowsEveryRowWithAllItsWords) {
  std::string help = sim::MachineOptionsHelp() + sim::RunOptionsHelp(true);
  for (const Row& row : TableRows()) {
    SCOPED_TRACE(row.option);
    size_t at = help.find("  " + row.option + " ");
    if (at == std::string::npos) at = help.find("  " + row.option + "\n");
    ASSERT_NE(at, std::string::npos);
    // The help words follow in order, wrapped or not.
    std::istringstream words(row.meaning);
    std::string word;
    size_t from = at + row.option.size();
    while (words >> word) {
      size_t found = help.find(word, from);
      ASSERT_NE(found, std::string::npos) << word;
      from = found + word.size();
    }
  }
}

TEST(MachineOptions, HelpLinesFitAConsole) {
  std::istringstream help(sim::MachineOptionsHelp() + sim::RunOptionsHelp(true));
  std::string line;
  while (std::getline(help, line)) EXPECT_LE(line.size(), 79u) << line;
}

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
