#include "jobs/sync_preview_entry.h"

#include <gtest/gtest.h>

namespace tandemix {
namespace {

TEST(SyncPreviewEntry, JsonKeepsTheRecordsKeyOrder) {
  const SyncPreviewEntry entry{"docs/Übersicht.txt", SyncAction::Update, false, 4096};
  EXPECT_EQ(to_json(entry).dump(), R"({"rel":"docs/Übersicht.txt","action":"update","isDir":false,"size":4096})");
  const SyncPreviewEntry folder{"old", SyncAction::Delete, true, 0};
  EXPECT_EQ(to_json(folder).dump(), R"({"rel":"old","action":"delete","isDir":true,"size":0})");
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
