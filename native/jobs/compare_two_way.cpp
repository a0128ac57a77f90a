#include "jobs/compare_two_way.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <unordered_set>
#include <utility>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "jobs/compare_trees.h"
#include "jobs/entry_kind_and_mtime.h"
#include "jobs/sync_cancel.h"

namespace tandemix {
namespace {

// The right folder is not made yet, but could be: it is missing and its parent is a folder.
bool right_folder_to_be_made(const std::string& right) {
  if (has_nul_byte(right)) return false;
  struct stat meta {};
  if (lstat(right.c_str(), &meta) == 0 || errno != ENOENT) return false;
  const auto split = split_last_component(right);
  if (!split) return false;
  const std::string parent = split->parent.empty() ? "." : std::string(split->parent);
  return stat(parent.c_str(), &meta) == 0 && S_ISDIR(meta.st_mode);
}

Result<std::vector<SyncPreviewEntry>> one_way(const std::string& source, const std::string& target,
                                              const std::vector<std::string>& patterns, bool verify,
                                              std::optional<std::uint64_t> limit) {
  CompareOptions options;
  options.source = source;
  options.target = target;
  options.ignore_patterns = patterns;
  options.verify_checksums = verify;
  options.size_limit = limit;
  return compare_trees(options);
}

// Who wins a path that each side would copy to the other.
SyncAction decide(const std::string& left, const std::string& right, const std::string& rel) {
  const auto l = entry_kind_and_mtime(join_path(left, rel));
  const auto r = entry_kind_and_mtime(join_path(right, rel));
  if (!l || !r || l.value().is_dir != r.value().is_dir || l.value().is_dir) return SyncAction::Conflict;
  if (l.value().mtime > r.value().mtime + 2) return SyncAction::LeftToRight;
  if (r.value().mtime > l.value().mtime + 2) return SyncAction::RightToLeft;
  return SyncAction::Conflict;
}

// A link on one side against a real folder on the other. One direction finds nothing to do
// (the link leads to a folder, or nowhere) while the other would replace the link with the
// folder: neither side is plainly newer, so the user decides.
bool link_against_folder(const std::string& left, const std::string& right, const std::string& rel) {
  const std::string l = join_path(left, rel);
  const std::string r = join_path(right, rel);
  struct stat lm {}, rm {};
  if (has_nul_byte(l) || has_nul_byte(r) || lstat(l.c_str(), &lm) != 0 || lstat(r.c_str(), &rm) != 0) return false;
  return (S_ISLNK(lm.st_mode) && S_ISDIR(rm.st_mode)) || (S_ISDIR(lm.st_mode) && S_ISLNK(rm.st_mode));
}

}  // namespace

Result<std::vector<SyncPreviewEntry>> compare_two_way(const std::string& left_path, const std::string& right_path,
                                                      const std::vector<std::string>& patterns,
                                                      bool verify_checksums,
                                                      std::optional<std::uint64_t> size_limit) {
  if (Status cancelled = check_sync_cancel(); !cancelled) return cancelled.error();
  const std::string left = expand_tilde(left_path);
  const std::string right = expand_tilde(right_path);
  auto to_right = one_way(left, right, patterns, verify_checksums, size_limit);
  if (!to_right) return to_right.error();
  std::vector<SyncPreviewEntry> to_left;
  if (!right_folder_to_be_made(right)) {
    auto found = one_way(right, left, patterns, verify_checksums, size_limit);
    if (!found) return found.error();
    to_left = std::move(found.value());
  }
  if (Status cancelled = check_sync_cancel(); !cancelled) return cancelled.error();

  // std::string orders byte by byte (as unsigned bytes), a proper prefix first.
  std::map<std::string, SyncPreviewEntry> merged;
  for (SyncPreviewEntry& entry : to_right.value()) {
    entry.action = SyncAction::LeftToRight;
    merged.emplace(entry.rel, std::move(entry));
  }
  std::unordered_set<std::string> in_both;
  for (SyncPreviewEntry& entry : to_left) {
    auto found = merged.find(entry.rel);
    if (found == merged.end()) {
      entry.action = SyncAction::RightToLeft;
      merged.emplace(entry.rel, std::move(entry));
    } else {
      found->second.action = decide(left, right, entry.rel);
      in_both.insert(entry.rel);
    }
  }
  for (auto& [rel, entry] : merged) {
    // Only the folder's side lists such a pair, as a folder line.
    if (entry.is_dir && in_both.count(rel) == 0 && link_against_folder(left, right, rel)) {
      entry.action = SyncAction::Conflict;
    }
  }
  std::vector<SyncPreviewEntry> out;
  out.reserve(merged.size());
  for (auto& [rel, entry] : merged) out.push_back(std::move(entry));
  return out;
}

}  // namespace tandemix
