#pragma once
// Turning rclone's statistics and log lines into the progress of a copy item: percentages that
// only rise and stay below 100 while rclone runs, and one file count per copied file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/copy_context.h"

namespace tandemix {

// What one line tells: a new percentage or a copied file's name.
struct RcloneUpdate {
  std::optional<std::uint8_t> percent;
  std::optional<std::string> file;
  bool operator==(const RcloneUpdate&) const = default;
};

// The updates of one line of rclone's error output, in order: the number before its last "%"
// when it is at most 100 and above `highest` (which it becomes; shown as at most 99), then the
// name before ": Copied (" or ": Multi-thread Copied (".
std::vector<RcloneUpdate> parse_rclone_stats_line(std::uint8_t& highest, std::string_view line);

// The progress of one rclone transfer: the percentage last shown and the item's label.
struct RcloneProgress {
  CopyContext& context;
  std::string label;  // the source path as text
  std::uint8_t shown = 0;
};

// Sends the event of the update: a percentage becomes the one shown; a file adds one to
// `filesDone` and is shown as `current`.
void emit_rclone_progress(RcloneProgress& progress, const RcloneUpdate& update);

}  // namespace tandemix
