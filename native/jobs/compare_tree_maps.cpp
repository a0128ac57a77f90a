/*
 * Turns two listings keyed by relative path into one ordered list of preview entries. A first pass
 * over the source yields copies and updates; an optional second pass over the target yields
 * deletions and consults the first pass's output. Both passes need a folder to come before its
 * contents, because it must be recorded before the paths it covers are met.
 */
#include "jobs/compare_tree_maps.h"

#include <algorithm>
#include <unordered_set>

#include "core/rel_path_order.h"
#include "jobs/sync_cancel.h"

namespace tandemix {
namespace {

// The difference must exceed this: source 1003 against target 1000 is an update, 1002 is not, and
// an older source of equal size is left alone.
constexpr std::int64_t kTimeSlackSecs = 2;

// The pointers refer to the map's own keys, so the map must outlive them unchanged.
std::vector<const std::string*> sorted_keys(const TreeMap& map) {
  std::vector<const std::string*> keys;
  keys.reserve(map.size());
  for (const auto& [rel, entry] : map) keys.push_back(&rel);
  std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return cmp_rel_depth_first(*a, *b); });
  return keys;
}

// Folders recorded as new or deleted; a path below one of them is covered by it.
class FolderSet {
 public:
  void add(const std::string& rel) { folders_.insert(rel); }
  bool holds_ancestor_of(const std::string& rel) const {
    if (folders_.empty()) return false;
    // Looks up each prefix that ends before a slash: "a/b/y.txt" tries "a" and "a/b", but not the
    // path itself.
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
      if (folders_.count(rel.substr(0, slash)) != 0) return true;
    }
    return false;
  }

 private:
  std::unordered_set<std::string> folders_;
};

}  // namespace

Result<std::vector<SyncPreviewEntry>> compare_tree_maps(const TreeMap& source, const TreeMap& target,
                                                        bool delete_extra, std::uint64_t size_limit) {
  std::vector<SyncPreviewEntry> out;
  FolderSet new_folders;
  for (const std::string* key : sorted_keys(source)) {
    if (Status st = check_sync_cancel(); !st) return st.error();
    if (new_folders.holds_ancestor_of(*key)) continue;
    const TreeEntry& s = source.at(*key);
    const auto t = target.find(*key);
    const bool has_target = t != target.end();
    if (s.is_dir) {
      // The folder is not recorded as new here, so its contents still get lines of their own.
      if (has_target && !t->second.is_dir) {
        out.push_back({*key, SyncAction::Update, true, 0});
      } else if (!has_target && size_limit == 0) {
        new_folders.add(*key);
        out.push_back({*key, SyncAction::Copy, true, 0});
      }
      continue;
    }
    // No line is made, which the deletion pass relies on to leave a target folder of that name in
    // place.
    if (size_limit > 0 && s.size > size_limit) continue;
    if (!has_target) {
      out.push_back({*key, SyncAction::Copy, false, s.size});
    } else if (t->second.is_dir || t->second.size != s.size || s.mtime - t->second.mtime > kTimeSlackSecs) {
      out.push_back({*key, SyncAction::Update, false, s.size});
    }
  }
  if (!delete_extra) return out;
  std::unordered_set<std::string> listed;
  for (const SyncPreviewEntry& entry : out) listed.insert(entry.rel);
  FolderSet not_entered;  // deleted folders, and folders the source has as files
  for (const std::string* key : sorted_keys(target)) {
    if (Status st = check_sync_cancel(); !st) return st.error();
    if (not_entered.holds_ancestor_of(*key)) continue;
    const TreeEntry& t = target.at(*key);
    const auto s = source.find(*key);
    if (s != source.end()) {
      if (s->second.is_dir == t.is_dir) continue;
      // A file against a folder: below a source file there is nothing to compare, and what is
      // in the way of a listed copy goes first, as itself.
      if (t.is_dir) not_entered.add(*key);
      // For example, a source file f of 40 bytes under a limit of 10 was not listed, so the target
      // folder f stays, and its contents are skipped as well.
      if (listed.count(*key) == 0) continue;
    } else if (t.is_dir) {
      not_entered.add(*key);
    }
    out.push_back({*key, SyncAction::Delete, t.is_dir, t.size});
  }
  return out;
}

}  // namespace tandemix
