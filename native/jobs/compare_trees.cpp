#include "jobs/compare_trees.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <future>
#include <utility>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "jobs/compare_files.h"
#include "jobs/compare_paths.h"
#include "jobs/compare_tree_maps.h"
#include "jobs/compare_walk.h"
#include "jobs/ignore_patterns.h"
#include "jobs/sync_cancel.h"

namespace tandemix {
namespace {

bool is_folder(const std::string& path) {
  struct stat meta {};
  return !has_nul_byte(path) && stat(path.c_str(), &meta) == 0 && S_ISDIR(meta.st_mode);
}

std::optional<std::string> canonical(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out(resolved);
  free(resolved);
  return out;
}

// The source's place below the target, both canonical: "sub/src" for source /t/sub/src and
// target /t; empty when the source does not lie below the target.
std::string source_below_target(const std::string& source, const std::string& target) {
  const auto canonical_source = canonical(source);
  const auto canonical_target = canonical(target);
  if (!canonical_source || !canonical_target) return {};
  const std::string prefix = *canonical_target == "/" ? "/" : *canonical_target + "/";
  if (canonical_source->compare(0, prefix.size(), prefix) != 0) return {};
  return canonical_source->substr(prefix.size());
}

Result<std::vector<SyncPreviewEntry>> compare_listed_trees(const CompareWalk& walk, const CompareOptions& options) {
  const auto patterns = load_ignore_patterns(walk.source_root, options.ignore_patterns);
  // The target is listed on a helper thread meanwhile (a server's listing is mostly waiting),
  // under the same cancel request. A target that does not exist yet is empty: everything in the
  // source is to be copied.
  auto target_listing = std::async(std::launch::async, [&, flag = current_sync_cancel()] {
    std::optional<SyncCancelSlot> slot;
    if (flag) slot.emplace(*flag);
    return list_tree_entries(walk.target_root, patterns, true);
  });
  auto source = list_tree_entries(walk.source_root, patterns, false);
  auto target = target_listing.get();
  if (!source) return source.error();
  if (!target) return target.error();
  return compare_tree_maps(source.value(), target.value(), options.delete_extra, options.size_limit.value_or(0));
}

IoError compare_error(IoErrorKind kind, std::string_view text, const std::string& path) {
  return IoError::own(kind, std::string(text) + lossy_text(path), path);
}

}  // namespace

Result<std::vector<SyncPreviewEntry>> compare_trees(const CompareOptions& options) {
  if (Status cancelled = check_sync_cancel(); !cancelled) return cancelled.error();
  CompareWalk walk;
  walk.source_root = expand_tilde(options.source);
  walk.target_root = expand_tilde(options.target);

  // Walking a drive of the program's own entry by entry would ask the server for every one of
  // them: both sides are listed once each and the listings compared.
  if (is_listed_drive(walk.source_root) || is_listed_drive(walk.target_root)) return compare_listed_trees(walk, options);
  if (!is_folder(walk.source_root)) {
    return compare_error(IoErrorKind::InvalidInput, "Quelle ist kein Verzeichnis: ", walk.source_root);
  }
  // The comparison follows a source link, so the test must too (it takes a link as itself).
  const auto inside = target_inside_source(canonical(walk.source_root).value_or(walk.source_root), walk.target_root);
  if (!inside) return prefixed_error("Zielpfad prüfen fehlgeschlagen", inside.error());
  if (inside.value()) {
    return compare_error(IoErrorKind::InvalidInput, "Zielverzeichnis liegt innerhalb der Quelle: ", walk.target_root);
  }
  walk.patterns = load_ignore_patterns(walk.source_root, options.ignore_patterns);
  walk.verify = options.verify_checksums;
  walk.limit = options.size_limit.value_or(0);
  walk.webdav = volumes::resolve_webdav_target(walk.target_root);

  if (Status status = compare_local_dir(walk, ""); !status) return status.error();
  if (options.delete_extra && is_folder(walk.target_root)) {
    walk.source_below_target = source_below_target(walk.source_root, walk.target_root);
    for (const SyncPreviewEntry& entry : walk.entries) walk.copy_rels.insert(entry.rel);
    if (Status status = collect_extra_entries(walk, ""); !status) return status.error();
  }
  return std::move(walk.entries);
}

}  // namespace tandemix
