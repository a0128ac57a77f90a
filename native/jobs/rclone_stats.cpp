/*
 * Reads one line of rclone's error output into updates and sends them as job events. The caller
 * keeps `highest` and the RcloneProgress for a whole run and passes lines in order, since both
 * carry over from line to line.
 */
#include "jobs/rclone_stats.h"

#include <algorithm>

#include "jobs/route_progress.h"
#include "platform/text.h"

namespace tandemix {
namespace {

std::optional<std::string> copied_file(std::string_view line) {
  line = trim_white_space(line);
  // rclone logs large downloads as "<name>: Multi-thread Copied (new)".
  static constexpr std::string_view kMarkers[] = {": Multi-thread Copied (", ": Copied ("};
  for (std::string_view marker : kMarkers) {
    const size_t at = line.find(marker);
    if (at == std::string_view::npos) continue;
    const std::string_view before = line.substr(0, at);
    // Cuts off the log prefix: "INFO  : a.txt" leaves "a.txt".
    const size_t colon = before.rfind(": ");
    const std::string_view name = colon == std::string_view::npos ? before : before.substr(colon + 2);
    if (name.empty()) return std::nullopt;
    return std::string(name);
  }
  return std::nullopt;
}

}  // namespace

std::vector<RcloneUpdate> parse_rclone_stats_line(std::uint8_t& highest, std::string_view line) {
  std::vector<RcloneUpdate> updates;
  const size_t percent = line.rfind('%');
  if (percent != std::string_view::npos) {
    size_t start = percent;
    while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') --start;
    unsigned value = 0;
    bool too_big = false;
    // Stopping once the value exceeds 100 keeps a long row of digits from overflowing.
    for (size_t i = start; i < percent && !too_big; ++i) {
      value = value * 10 + static_cast<unsigned>(line[i] - '0');
      too_big = value > 100;
    }
    // With `highest` at 42, a second 42% gives nothing; 100% raises it to 100 but is shown as 99.
    if (start < percent && !too_big && value > highest) {
      highest = static_cast<std::uint8_t>(value);
      updates.push_back({static_cast<std::uint8_t>(std::min(value, 99u)), std::nullopt});
    }
  }
  if (auto file = copied_file(line)) updates.push_back({std::nullopt, std::move(file)});
  return updates;
}

void emit_rclone_progress(RcloneProgress& progress, const RcloneUpdate& update) {
  if (update.percent) {
    progress.shown = *update.percent;
    send_transfer_percent(progress.context, progress.shown, progress.label);
  }
  // A file event repeats the last percentage, so `shown` must be updated first.
  if (update.file) send_transfer_file_done(progress.context, progress.shown, lossy_utf8(*update.file));
}

}  // namespace tandemix
