/*
 * Runs the map comparison on small listings built in memory and checks the outcome as text lines.
 * One table covers the rules for kind, size, time, limit and deletion, each row with its own maps
 * and settings; a separate test covers the cancel request.
 */
#include "jobs/compare_tree_maps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "jobs/sync_cancel.h"

namespace tandemix {
namespace {

using Lines = std::vector<std::string>;

TreeEntry dir() { return {0, 0, true}; }
// The default time is the same on both sides, so rows that name no time depend on kind and size
// alone.
TreeEntry file(std::uint64_t size, std::int64_t mtime = 1000) { return {size, mtime, false}; }

// The lines stay in the order of the result, unsorted, because that order is part of what the rows
// check.
Lines lines(const std::vector<SyncPreviewEntry>& entries) {
  Lines out;
  for (const auto& e : entries) {
    out.push_back(std::string(sync_action_text(e.action)) + " " + e.rel + (e.is_dir ? "/" : "") + " " +
                  std::to_string(e.size));
  }
  return out;
}

TEST(CompareTreeMaps, EdgeCases) {
  // Sizes 5 and 7 lie on either side of the limit 6 used below, while a limit of 10 lets both
  // through.
  const TreeMap nested = {{"a", dir()}, {"a/x.txt", file(5)}, {"a/b", dir()}, {"a/b/y.txt", file(7)}};
  struct Case {
    const char* name;
    TreeMap source, target;
    bool delete_extra;
    std::uint64_t limit;
    Lines expected;
  };
  // In the last row z comes before a/b because depth counts before the name. In the row with the
  // older source, time 10 against 1000 asks for nothing, so the update rests on size 4 against 3
  // alone.
  const Case cases[] = {
      {"a new folder stands for everything below it", nested, {}, false, 0, {"copy a/ 0"}},
      {"with a size limit the files come one by one", nested, {}, false, 10, {"copy a/x.txt 5", "copy a/b/y.txt 7"}},
      {"files above the limit are left out", nested, {}, false, 6, {"copy a/x.txt 5"}},
      {"2 s newer is equal", {{"f", file(3, 1002)}}, {{"f", file(3, 1000)}}, false, 0, {}},
      {"3 s newer is an update", {{"f", file(3, 1003)}}, {{"f", file(3, 1000)}}, false, 0, {"update f 3"}},
      {"older but another size is an update", {{"f", file(4, 10)}}, {{"f", file(3, 1000)}}, false, 0, {"update f 4"}},
      {"a file where the target has a folder", {{"f", file(4)}}, {{"f", dir()}}, false, 0, {"update f 4"}},
      {"a folder where the target has a file", {{"f", dir()}}, {{"f", file(4)}}, false, 0, {"update f/ 0"}},
      {"equal folders say nothing", {{"d", dir()}}, {{"d", dir()}}, false, 0, {}},
      {"a deleted folder stands for its contents",
       {},
       {{"old", dir()}, {"old/z", file(1)}, {"keep.txt", file(2)}},
       true,
       0,
       {"delete keep.txt 2", "delete old/ 0"}},
      {"without deleteExtra nothing is deleted", {}, {{"old", dir()}}, false, 0, {}},
      {"with deleteExtra a folder in the way of a file goes as itself, its content with it",
       {{"f", file(4)}}, {{"f", dir()}, {"f/inner.txt", file(1)}}, true, 0, {"update f 4", "delete f/ 0"}},
      {"a file in the way of a folder goes", {{"f", dir()}}, {{"f", file(4)}}, true, 0, {"update f/ 0", "delete f 4"}},
      {"a folder where the source has a file above the limit stays, with its content",
       {{"f", file(40)}}, {{"f", dir()}, {"f/inner.txt", file(1)}}, true, 10, {}},
      {"copies first, then deletions, shallow first",
       {{"z", file(1)}, {"a/b", file(2)}, {"a", dir()}},
       {{"a", dir()}, {"y", file(9)}, {"a/c", file(3)}},
       true,
       0,
       {"copy z 1", "copy a/b 2", "delete y 9", "delete a/c 3"}},
  };
  for (const Case& c : cases) {
    // All rows share the same assertions, so the name is what tells in a failure message which row
    // it was.
    SCOPED_TRACE(c.name);
    auto result = compare_tree_maps(c.source, c.target, c.delete_extra, c.limit);
    // Ends the whole test at the first row without a result, since value() below needs one.
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(lines(result.value()), c.expected);
  }
}

TEST(CompareTreeMaps, CancelEndsWithTheCancelText) {
  CancelFlag flag;
  flag.cancel();
  SyncCancelSlot slot(flag);
  // The source needs at least one entry: the request is checked inside the loops over the entries,
  // so two empty maps would return an empty list despite the raised flag.
  auto result = compare_tree_maps({{"f", file(1)}}, {}, false, 0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "Synchronisationsvorschau abgebrochen");
}

}  // namespace
}  // namespace tandemix
