/*
 * Gets the Time Machine destinations by running tmutil and reading its text, and decides whether a
 * path belongs to a backup. The decision goes from cheap to costly: a comparison with the
 * destinations, then the names in the path, then stat calls in the path and its ancestors. The
 * caller passes the destinations in, so one run of the program can serve many paths.
 */
#include "volumes/time_machine.h"

#include <sys/stat.h>

#include "core/path_text.h"
#include "platform/child_process.h"
#include "core/path_components.h"

namespace tandemix::volumes {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";

// The result points into the storage of the argument and must not outlive it.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool is_backup_folder_name(std::string_view name) {
  return name == ".MobileBackups" || name == ".timemachine" || ascii_iequals(name, "Backups.backupdb");
}

// stat follows symbolic links, so a link to an item of the wanted type counts. When stat fails,
// for instance on a missing folder, the answer is false.
bool holds(const std::string& folder, const char* name, bool want_dir) {
  struct stat st {};
  if (stat(join_path(folder, name).c_str(), &st) != 0) return false;
  return want_dir ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

bool holds_backup_marker(const std::string& folder) {
  return holds(folder, "backup_manifest.plist", false) || holds(folder, "Backups.backupdb", true) ||
         holds(folder, "com.apple.TimeMachine.MachineID.plist", false);
}

}  // namespace

std::vector<std::string> parse_destination_mount_points(std::string_view output) {
  constexpr std::string_view kLabel = "Mount Point";
  std::vector<std::string> points;
  // The views cut from the lines below point into this copy; emplace_back turns each value into a
  // string of its own.
  const std::string text = lossy_text(output);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a line end still counts; pos then becomes size + 1 and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(pos, end - pos);
    pos = end + 1;
    if (line.substr(0, kLabel.size()) != kLabel) continue;
    line.remove_prefix(kLabel.size());
    const auto colon = line.find_first_not_of(kBlanks);
    // This refuses longer labels: after the label, "Mount Points: /y" goes on with "s", not with a
    // colon.
    if (colon == std::string_view::npos || line[colon] != ':') continue;
    const std::string_view value = trim(line.substr(colon + 1));
    if (!value.empty()) points.emplace_back(value);
  }
  return points;
}

std::vector<std::string> time_machine_destinations() {
  Result<ChildRequest> request = request_for(Program::Tmutil, {"destinationinfo"});
  if (!request) return {};
  Result<ChildOutcome> outcome = run_child(std::move(request.value()));
  if (!outcome || !outcome.value().succeeded()) return {};
  std::vector<std::string> points = parse_destination_mount_points(outcome.value().out);
  // The paths compared with these are made canonical too, so a link left unresolved here would not
  // match.
  for (std::string& point : points) point = canonical_or_unchanged(point);
  return points;
}

bool is_in_time_machine_backup(const std::string& path, const std::vector<std::string>& destinations,
                               std::unordered_set<std::string>* unmarked) {
  const std::string canonical = canonical_or_unchanged(path);
  for (const std::string& destination : destinations) {
    // Whole components count: with "/t/dest" as destination, "/t/dest/deep/file" matches and
    // "/t/destination/file" does not.
    if (path_starts_with(canonical, destination)) return true;
  }
  for (std::string_view component : path_components(path)) {
    if (is_backup_folder_name(component)) return true;
  }
  std::string folder = path;
  // Level 0 is the path itself, so at most 65 folders are looked at.
  for (int level = 0; level <= 64; ++level) {
    // A known folder skips its own stat calls, but the climb goes on to its parent. An entry is
    // not checked again, so a marker created later goes unnoticed as long as the same set is
    // passed.
    if (!unmarked || !unmarked->count(folder)) {
      if (holds_backup_marker(folder)) return true;
      if (unmarked) unmarked->insert(folder);
    }
    const std::optional<PathSplit> split = split_last_component(folder);
    if (!split || split->parent.empty()) break;
    folder = std::string(split->parent);
  }
  return false;
}

}  // namespace tandemix::volumes
