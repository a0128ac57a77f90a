/*
 * Compares the command table with a contract kept as a text file, then checks rules that the
 * contract does not spell out. load_contract splits the file into rows, and contract_args writes a
 * table row in the same notation, so both sides meet as plain strings in the same order. The other
 * tests walk the table for path flags, fixed failure keys, bodies and name lookup. Several totals
 * are written out as numbers, so adding a command or path means updating them too.
 */
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tandemix {
namespace {

// One line of testdata/command_contract.txt: "name | key: type; key: type | mode".
struct ContractRow {
  std::string name, args, mode;
};

std::string trim(const std::string& s) {
  // Only spaces are stripped; a tab or carriage return stays and would make the comparison fail.
  auto b = s.find_first_not_of(' ');
  auto e = s.find_last_not_of(' ');
  // Text of spaces alone has no first character to keep, so it becomes "". For " ab " b is 1 and e
  // is 2, giving substr(1, 2), "ab".
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::vector<ContractRow> load_contract() {
  // A file that cannot be opened yields no rows, which the caller's size assertion then reports.
  std::ifstream in(std::string(TANDEMIX_SOURCE_DIR) +
                   "/native/shell/testdata/command_contract.txt");
  std::vector<ContractRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The first and last separators bound the middle field, so a row must contain both. In "x |
    // none | sync" a is 1 and b is 8, and substr(4, 4) gives "none".
    auto a = line.find(" | ");
    auto b = line.rfind(" | ");
    rows.push_back(
        {trim(line.substr(0, a)), trim(line.substr(a + 3, b - a - 3)), trim(line.substr(b + 3))});
  }
  return rows;
}

// The argument as the contract writes it.
std::string contract_type(const ArgSpec& spec) {
  // `record` may be null, and a std::string must not be built from a null pointer.
  std::string record = spec.record ? spec.record : "";
  switch (spec.type) {
    case ArgType::Text:
      return "text";
    case ArgType::OptionalText:
      return "optional text";
    case ArgType::Boolean:
      return "boolean";
    case ArgType::TextList:
      return "list of text";
    case ArgType::U16:
      return "unsigned 16-bit integer";
    case ArgType::U32:
      return "unsigned 32-bit integer";
    case ArgType::U64:
      return "unsigned 64-bit integer";
    case ArgType::OptionalU16:
      return "optional unsigned 16-bit integer";
    case ArgType::OptionalU64:
      return "optional unsigned 64-bit integer";
    case ArgType::Record:
      return record;
    case ArgType::RecordList:
      return "list of " + record;
    case ArgType::OptionalRecord:
      return "optional " + record;
    case ArgType::AnyJson:
      return "optional, any JSON value";
  }
  // Reached by a type with no case above; the contract comparison then shows "?" as a mismatch.
  return "?";
}

std::string contract_args(const CommandRow& row) {
  if (row.args.empty()) return "none";
  std::string out;
  for (const ArgSpec& spec : row.args) {
    if (!out.empty()) out += "; ";
    out += std::string(spec.key) + ": " + contract_type(spec);
  }
  return out;
}

TEST(CommandTable, MatchesThePageContractRowByRow) {
  const auto contract = load_contract();
  ASSERT_EQ(contract.size(), 81u);
  const auto& table = command_table();
  // Must stop the test on failure, because the loop indexes both lists with the same i.
  ASSERT_EQ(table.size(), contract.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(contract[i].name);
    EXPECT_EQ(table[i].name, contract[i].name);
    EXPECT_EQ(contract_args(table[i]), contract[i].args);
    EXPECT_EQ(table[i].mode == CommandMode::Sync ? "sync" : "async", contract[i].mode);
    for (const ArgSpec& spec : table[i].args) {
      bool is_record = spec.type == ArgType::Record || spec.type == ArgType::RecordList ||
                       spec.type == ArgType::OptionalRecord;
      // A reader belongs to record types and to no other, so both a missing and a superfluous one
      // fail.
      EXPECT_EQ(is_record, spec.reader != nullptr) << spec.key;
    }
  }
  std::size_t sync = 0;
  for (const auto& row : table) sync += row.mode == CommandMode::Sync;
  EXPECT_EQ(sync, 27u);
}

// A path read as plain text would reach the body in the page's text form and miss the file whose
// name is not UTF-8: every key that names a file is declared as a path, and no other key is.
TEST(CommandTable, EveryKeyThatNamesAFileIsReadAsAPath) {
  const std::set<std::string> path_keys = {"path",    "paths",    "appPath", "filePath", "root",
                                           "oldPath", "newPath",  "target",  "linkPath", "src",
                                           "srcs",    "dst",      "dstDir",  "left",     "right"};
  std::size_t paths = 0;
  for (const auto& row : command_table()) {
    for (const ArgSpec& spec : row.args) {
      SCOPED_TRACE(std::string(row.name) + " " + spec.key);
      // Optional text is left out, so an argument of that type must not carry the path flag,
      // whatever its key.
      const bool textual = spec.type == ArgType::Text || spec.type == ArgType::TextList;
      EXPECT_EQ(spec.path, textual && path_keys.count(spec.key) > 0);
      paths += spec.path;
    }
  }
  EXPECT_EQ(paths, 51u);
}

TEST(CommandTable, TasksEndingAbnormallyAnswerTheirFixedKeyWhereOneIsNamed) {
  const std::map<std::string, std::string> fixed = {
      {"mount_remote", "err.remote.mountFailed"},
      {"unmount_remote", "err.remote.unmountFailed"},
      {"remote_host_keys", "err.remote.keyscan"},
      {"remote_trust_host", "err.remote.keyscan"},
      {"mount_nfs", "err.nfs.timeout"},
      {"mount_object_storage", "err.remote.mountFailed"},
      {"mount_network_url", "err.mount.failed"},
  };
  for (const auto& row : command_table()) {
    SCOPED_TRACE(std::string(row.name));
    auto it = fixed.find(std::string(row.name));
    if (it == fixed.end()) {
      EXPECT_EQ(row.abnormal_end, nullptr);
    } else {
      // Must stop before the next line, which would otherwise compare a null pointer with a
      // std::string.
      ASSERT_NE(row.abnormal_end, nullptr);
      EXPECT_EQ(row.abnormal_end, it->second);
      EXPECT_EQ(row.mode, CommandMode::Async);
    }
  }
}

// A row without a body would answer every call with "failed unexpectedly".
TEST(CommandTable, EveryRowHasABody) {
  for (const auto& row : command_table()) EXPECT_TRUE(row.body) << row.name;
}

TEST(CommandTable, NamesMatchByteForByteOnly) {
  struct Case {
    std::string name;
    bool found;
  };
  // The explicit length 9 keeps the trailing NUL; without it the string would end at "list_dir"
  // and match.
  const std::vector<Case> cases = {
      {"list_dir", true},   {"List_dir", false},
      {"list_dir ", false}, {" list_dir", false},
      {"LIST_DIR", false},  {"list_di", false},
      {"list_dirs", false}, {std::string("list_dir\0", 9), false},
      {"", false},          {"rdp_connect", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_command(c.name) != nullptr, c.found) << '"' << c.name << '"';
  }
  std::set<std::string_view> names;
  for (const auto& row : command_table()) {
    EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
    // Compares addresses: the lookup must return the table's own row, not a copy or an earlier
    // namesake.
    EXPECT_EQ(find_command(row.name), &row);
  }
}

}  // namespace
}  // namespace tandemix
