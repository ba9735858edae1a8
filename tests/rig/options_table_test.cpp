// Every option of the run commands: the README's options table says what
// the rows say (the machine options, --trace, the rig's own), and the usage
// text is made from the same rows.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_options.h"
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
  runner::RunCommand command;
  for (const runner::RunOption& option : runner::CommonRunOptions(command)) add(option.text);
  for (const rig::RigCommandOption& option : rig::RigCommandOptionRows()) add(option.text);
  return rows;
}

// The help a20rig-run prints: every row.
std::string RigHelp() {
  runner::RunCommand command;
  std::string text = sim::MachineOptionsHelp() +
                     runner::RunOptionsHelp(runner::CommonRunOptions(command));
  for (const rig::RigCommandOption& option : rig::RigCommandOptionRows()) {
    text += sim::FormatOptionHelp(option.text);
  }
  return text;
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
  std::string help = RigHelp();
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
  std::istringstream help(RigHelp());
  std::string line;
  while (std::getline(help, line)) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
