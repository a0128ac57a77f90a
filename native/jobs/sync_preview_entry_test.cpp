#include "jobs/sync_preview_entry.h"

#include <gtest/gtest.h>

#include <vector>

namespace tandemix {
namespace {

TEST(SyncPreviewEntry, JsonKeepsTheRecordsKeyOrder) {
  const SyncPreviewEntry entry{"docs/Übersicht.txt", SyncAction::Update, false, 4096};
  EXPECT_EQ(to_json(entry).dump(), R"({"rel":"docs/Übersicht.txt","action":"update","isDir":false,"size":4096})");
  const SyncPreviewEntry folder{"old", SyncAction::Delete, true, 0};
  EXPECT_EQ(to_json(folder).dump(), R"({"rel":"old","action":"delete","isDir":true,"size":0})");
}

// The page joins rel to a root and sends the path back: a name that is not UTF-8 must reach it
// in the text form that stands for its bytes, never with a replacement character.
TEST(SyncPreviewEntry, TheAnswerWritesNamesInTheirTextForm) {
  const std::vector<SyncPreviewEntry> entries = {{"caf\xe9/ok", SyncAction::Copy, false, 1},
                                                 {"b", SyncAction::Conflict, true, 0}};
  EXPECT_EQ(preview_json_text(entries), R"([{"rel":"caf\udce9/ok","action":"copy","isDir":false,"size":1},)"
                                        R"({"rel":"b","action":"conflict","isDir":true,"size":0}])");
  EXPECT_EQ(preview_json_text({}), "[]");
}

TEST(SyncPreviewEntry, EveryActionHasThePagesName) {
  const std::pair<SyncAction, const char*> cases[] = {
      {SyncAction::Copy, "copy"},
      {SyncAction::Update, "update"},
      {SyncAction::Delete, "delete"},
      {SyncAction::LeftToRight, "left_to_right"},
      {SyncAction::RightToLeft, "right_to_left"},
      {SyncAction::Conflict, "conflict"},
  };
  for (const auto& [action, text] : cases) EXPECT_EQ(sync_action_text(action), text);
}

}  // namespace
}  // namespace tandemix
