#include "jobs/copy_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "jobs/copy_context.h"
#include "jobs/copy_errors.h"
#include "jobs/durable_writes.h"
#include "jobs/file_calls.h"
#include "jobs/file_copy.h"
#include "jobs/file_folders.h"
#include "volumes/gvfs_links.h"

namespace tandemix {

namespace {

constexpr const char* kUndoFolderName = ".TandemixUndo";
constexpr std::uint32_t kMaxLinkDepth = 64;

IoError link_loop_error() {
  return IoError::own(IoErrorKind::Other,
                      "Symlink-Schleife oder zu tiefe Verschachtelung beim Dereferenzieren");
}

Result<std::string> read_link(const std::string& path) {
  std::vector<char> buffer(256);
  while (true) {
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return IoError::from_errno(errno, path);
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

bool in_created_folder(const CopyContext& context, const std::string& path) {
  if (!context.ready_folder_created) return false;
  const auto split = split_last_component(path);
  return split && split->parent == context.ready_folder;
}

CopyOutcome copy_file(const std::string& source, const std::string& destination, bool overwrite,
                      CopyContext& context) {
  // In a folder the run created, nothing is there but what the run put there (a name taken by
  // someone else meanwhile is still found by the exclusive rename).
  const bool existed = !in_created_folder(context, destination) && exists_no_follow(destination);
  if (existed && !overwrite) return true;
  Status parents = create_copy_parents(context, destination);
  if (!parents.ok()) return parents.error();
  const std::uint64_t last_reported = context.last_reported_done;
  Status copied = copy_file_into_place(context, source, destination, existed);
  if (!copied.ok()) {
    // The copy leaves nothing of its own behind: a name taken meanwhile is someone else's, and
    // the item counts as existing.
    if (!existed && !is_cancellation(copied.error()) && exists_no_follow(destination)) {
      context.last_reported_done = last_reported;  // nothing was copied
      return true;
    }
    return copied.error();
  }
  ++context.files_done;
  report_item_progress(context, source);
  return false;
}

CopyOutcome copy_any_entry(const std::string& source, const std::string& destination, bool overwrite,
                           CopyContext& context, bool listed);

// Every entry of the source folder into the destination folder (`created`: made by this run,
// so nothing of its own is in it yet). A child's error ends the folder; `prefix_errors` puts
// the child's path in front of it.
CopyOutcome copy_folder_entries(CopyContext& context, const std::string& source, const std::string& destination,
                                bool created, bool overwrite, bool prefix_errors) {
  auto entries = read_copy_entries(source);
  if (!entries.ok()) return entries.error();
  bool skipped = false;
  struct FolderEnd {
    CopyContext& context;
    std::optional<std::vector<std::string>> outer_unsynced;
    ~FolderEnd() {
      context.ready_folder.clear();
      context.ready_folder_created = false;
      if (outer_unsynced) context.unsynced_files = std::move(outer_unsynced);
    }
  } folder_end{context, std::nullopt};
  // A move's files are synced folder by folder, each batch with its folder.
  if (context.unsynced_files) folder_end.outer_unsynced = std::exchange(context.unsynced_files, std::vector<std::string>{});
  for (const auto& [path, name] : entries.value()) {
    context.ready_folder = destination;  // again for each entry: a child folder changes it
    context.ready_folder_created = created;
    CopyOutcome child = copy_any_entry(path, join_path(destination, name), overwrite, context, true);
    if (!child.ok()) {
      if (!prefix_errors || is_cancellation(child.error())) return child;
      return prefix_entry_error(path, child.error());
    }
    skipped = skipped || child.value();
  }
  if (context.unsynced_files) {
    Status synced = sync_files_then_folder(*context.unsynced_files, destination);
    if (!synced.ok()) return synced.error();
  }
  return skipped;
}

// The destination folder, then every entry of the source folder into it, then its mode.
CopyOutcome copy_folder_into(CopyContext& context, const std::string& source,
                             const std::string& destination, bool overwrite, bool prefix_errors) {
  Result<FolderStep> step = create_copy_folder(context, destination, overwrite);
  if (!step.ok()) return step.error();
  if (step.value() == FolderStep::Skipped) return true;
  const bool created = step.value() == FolderStep::Created;
  CopyOutcome outcome = copy_folder_entries(context, source, destination, created, overwrite, prefix_errors);
  // The mode comes last, so that a read-only folder is filled first; a private folder gets it
  // even when the copy stopped early.
  Status mode = keep_folder_mode(context, source, destination);
  if (outcome.ok() && !mode.ok()) return mode.error();
  return outcome;
}

// Where the destination's file system makes no links, what the link points to is copied.
CopyOutcome copy_link_target(const std::string& source, const std::string& destination,
                             bool overwrite, CopyContext& context) {
  struct stat target {};
  if (stat(source.c_str(), &target) != 0) {
    // Too many links to follow is a loop, not a dangling link.
    if (errno == ELOOP) return link_loop_error();
    report_item_progress(context, source);
    return true;
  }
  if (context.link_depth >= kMaxLinkDepth) return link_loop_error();
  ++context.link_depth;
  CopyOutcome result =
      S_ISDIR(target.st_mode)
          ? copy_link_target_folder(context, source, destination, overwrite)
          : copy_link_target_file(context, source, destination, create_copy_parents(context, destination));
  --context.link_depth;
  // However deep the system gave up following the links of a loop, it is that loop.
  if (!result.ok() && result.error().code == ELOOP) return link_loop_error();
  return result;
}

CopyOutcome copy_link(const std::string& source, const std::string& destination, bool overwrite,
                      CopyContext& context) {
  if (exists_no_follow(destination)) {
    if (!overwrite) return true;
    Status removed = remove_path(destination);
    if (!removed.ok()) return removed.error();
  }
  Result<std::string> target = read_link(source);
  if (!target.ok()) return target.error();
  // GVfs's FUSE folder makes the link but answers an error; GVfs itself answers truly.
  if (volumes::is_in_gvfs_share(destination)) {
    Status made = volumes::make_gvfs_link(target.value(), destination);
    if (!made.ok()) return made.error();
    ++context.files_done;
    report_item_progress(context, source);
    return false;
  }
  if (file_calls().symlink(target.value().c_str(), destination.c_str()) == 0) {
    ++context.files_done;
    report_item_progress(context, source);
    return false;
  }
  const int err = errno;
  // What this system answers where a file system cannot hold links.
  if (err == EOPNOTSUPP || err == EPERM) return copy_link_target(source, destination, overwrite, context);
  return IoError::from_errno(err, destination);
}

// `listed`: the folder walk read the source's name, so a missing source vanished since then.
CopyOutcome copy_any_entry(const std::string& source, const std::string& destination, bool overwrite,
                           CopyContext& context, bool listed) {
  if (context.cancel.is_cancelled()) return cancelled_error();
  if (has_nul_byte(source) || has_nul_byte(destination)) return nul_byte_error();
  const auto split = split_last_component(source);
  const std::string_view name = split ? split->name : std::string_view();
  // Staged deletions are the undo's, not the user's: left out and counted as skipped, so that a
  // move keeps its source instead of deleting them with it.
  if (name == kUndoFolderName) return true;
  if (is_internal_temp_name(name)) return true;
  struct stat st {};
  if (lstat(source.c_str(), &st) != 0) {
    if (errno == ENOENT && listed) return true;
    return IoError::from_errno(errno, source);
  }
  if (S_ISREG(st.st_mode)) return copy_file(source, destination, overwrite, context);
  if (S_ISDIR(st.st_mode)) return copy_folder_into(context, source, destination, overwrite, true);
  if (S_ISLNK(st.st_mode)) return copy_link(source, destination, overwrite, context);
  return true;  // sockets, devices, pipes
}

}  // namespace

CopyOutcome copy_entry(const std::string& source, const std::string& destination, bool overwrite,
                       CopyContext& context) {
  return copy_any_entry(source, destination, overwrite, context, false);
}

CopyOutcome copy_link_target_file(CopyContext& context, const std::string& src, const std::string& dst,
                                  const Status& parents) {
  if (!parents.ok()) return parents.error();
  Status copied = copy_file_into_place(context, src, dst, false);
  if (!copied.ok()) return copied.error();
  ++context.files_done;
  report_item_progress(context, src);
  return false;
}

CopyOutcome copy_link_target_folder(CopyContext& context, const std::string& src,
                                    const std::string& dst, bool overwrite) {
  return copy_folder_into(context, src, dst, overwrite, false);
}

std::optional<std::string> finish_move(const std::string& source, bool skipped) {
  if (skipped) {
    return source +
           ": Verschieben abgebrochen, weil nicht alle Einträge kopiert wurden; die Quelle wurde "
           "nicht gelöscht";
  }
  Status removed = remove_path(source);
  if (!removed.ok()) {
    return source + ": Quelle wurde kopiert, konnte aber nicht gelöscht werden: " + removed.error().text();
  }
  return std::nullopt;
}

}  // namespace tandemix
