#include "jobs/compare_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/file_functions.h"
#include "core/path_text.h"
#include "jobs/compare_files.h"
#include "jobs/compare_reads.h"
#include "jobs/compare_webdav.h"
#include "jobs/ignore_patterns.h"
#include "jobs/sync_cancel.h"
#include "platform/folder_reader.h"

namespace tandemix {
namespace {

std::string child_rel(const std::string& rel, const std::string& name) {
  return rel.empty() ? name : rel + "/" + name;
}

std::string path_at(const std::string& root, const std::string& rel) {
  return rel.empty() ? root : join_path(root, rel);
}

bool excluded(const CompareWalk& walk, const std::string& rel) {
  return is_builtin_excluded(rel) || matches_ignore_pattern(rel, walk.patterns);
}

void add_folder_copy(CompareWalk& walk, const std::string& rel) {
  walk.entries.push_back(SyncPreviewEntry{rel, SyncAction::Copy, true, 0});
}

Status compare_new_folder(CompareWalk& walk, const std::string& rel, const std::string& source_path);

// The folder rule: a source folder against whatever the target has at its place.
Status compare_source_folder(CompareWalk& walk, const std::string& rel, const std::string& source_path) {
  if (walk.webdav) {
    const auto exists = check_webdav_folder(*walk.webdav, join_path(walk.target_root, rel));
    if (!exists) return prefixed_error(kWebDavCheckFailed, exists.error());
    if (exists.value()) return compare_local_dir(walk, rel);
    return compare_new_folder(walk, rel, source_path);
  }
  const auto target = lstat_retrying(join_path(walk.target_root, rel));
  if (target) {
    if (S_ISDIR(target.value().st_mode)) return compare_local_dir(walk, rel);
    add_folder_copy(walk, rel);  // a file, or a link even to a folder, stands in the way
    return ok_status();
  }
  if (target.error().kind != IoErrorKind::NotFound) {
    return prefixed_error("Ziel-Metadaten lesen fehlgeschlagen", target.error());
  }
  return compare_new_folder(walk, rel, source_path);
}

// Whether anything below the source folder at `rel` is excluded from the comparison, so that a
// copy of the whole folder would carry it along. Unreadable folders count as holding nothing:
// the walk that follows reports them.
Result<bool> holds_excluded_entry(const CompareWalk& walk, const std::string& rel) {
  if (Status cancelled = check_sync_cancel(); !cancelled) return cancelled.error();
  const std::string folder = path_at(walk.source_root, rel);
  auto listing = read_dir_retrying(folder);
  if (!listing) return false;
  for (const FolderEntry& entry : listing.value()) {
    const std::string entry_rel = child_rel(rel, entry.name);
    if (excluded(walk, entry_rel)) return true;
    bool is_folder = entry.type == DT_DIR;
    if (entry.type == DT_UNKNOWN) {
      const auto meta = lstat_once(join_path(folder, entry.name));
      is_folder = meta && S_ISDIR(meta.value().st_mode);
    }
    if (!is_folder) continue;
    const Result<bool> below = holds_excluded_entry(walk, entry_rel);
    if (!below || below.value()) return below;
  }
  return false;
}

// The new-folder rule: the target lacks the folder.
Status compare_new_folder(CompareWalk& walk, const std::string& rel, const std::string& source_path) {
  // Copying a new folder copies its content, so it is one line, unless a size limit has to
  // pick its files one by one, or the folder holds names the comparison leaves out, which a
  // copy of the whole folder would carry along.
  if (is_trunk_folder(rel)) return compare_local_dir(walk, rel);
  bool whole = walk.limit == 0;
  if (whole) {
    const Result<bool> holds_excluded = holds_excluded_entry(walk, rel);
    if (!holds_excluded) return holds_excluded.error();
    whole = !holds_excluded.value();
  }
  if (whole || is_empty_dir(source_path)) {
    add_folder_copy(walk, rel);
    return ok_status();
  }
  return compare_local_dir(walk, rel);
}

// What the source has under a given name in the folder at the same place. One read of the
// source folder answers for all its entries, sparing a metadata read per target entry; when that
// read fails for another reason than a missing folder, each name is asked on its own.
class SourcePresence {
 public:
  enum class Kind { Missing, Folder, Other };  // Other: a file or a link, even to a folder

  explicit SourcePresence(const std::string& source_folder) : folder_(source_folder) {
    auto listing = read_dir_once(source_folder);
    if (listing) {
      for (FolderEntry& entry : listing.value()) types_.emplace(std::move(entry.name), entry.type);
      mode_ = Mode::Listed;
    } else if (listing.error().kind == IoErrorKind::NotFound || listing.error().code == ENOTDIR) {
      mode_ = Mode::Nothing;  // nothing can exist below a missing folder or a file
    }
  }
  Kind kind(const std::string& name) const {
    switch (mode_) {
      case Mode::Listed: {
        const auto found = types_.find(name);
        if (found == types_.end()) return Kind::Missing;
        if (found->second == DT_DIR) return Kind::Folder;
        if (found->second != DT_UNKNOWN) return Kind::Other;
        return ask(name);
      }
      case Mode::Nothing: return Kind::Missing;
      case Mode::AskEach: return ask(name);
    }
    return Kind::Missing;
  }

 private:
  enum class Mode { Listed, Nothing, AskEach };
  Kind ask(const std::string& name) const {
    struct stat meta {};
    const std::string path = join_path(folder_, name);
    if (has_nul_byte(path)) return Kind::Missing;
    if (lstat(path.c_str(), &meta) != 0) {
      // Unreadable but present: taken as something, so nothing of the target's is listed for it.
      return errno == ENOENT ? Kind::Missing : Kind::Other;
    }
    return S_ISDIR(meta.st_mode) ? Kind::Folder : Kind::Other;
  }
  std::string folder_;
  Mode mode_ = Mode::AskEach;
  std::unordered_map<std::string, unsigned char> types_;
};

// Regular files, links and folders are compared; anything else is left alone.
bool considered(mode_t type) { return type == S_IFREG || type == S_IFLNK || type == S_IFDIR; }

mode_t type_of(unsigned char d_type) {
  switch (d_type) {
    case DT_REG: return S_IFREG;
    case DT_LNK: return S_IFLNK;
    case DT_DIR: return S_IFDIR;
    case DT_UNKNOWN: return 0;
    default: return S_IFIFO;  // sockets, devices and pipes alike: not considered
  }
}

}  // namespace

bool is_trunk_folder(std::string_view rel) { return rel == ".trunk"; }

bool is_empty_dir(const std::string& path) {
  if (has_nul_byte(path)) return false;
  return folder_is_empty(path);
}

Status compare_local_dir(CompareWalk& walk, const std::string& rel) {
  if (Status cancelled = check_sync_cancel(); !cancelled) return cancelled;
  const std::string folder = path_at(walk.source_root, rel);
  auto listing = read_dir_retrying(folder);
  if (!listing) return prefixed_error("Quelle lesen fehlgeschlagen", listing.error());
  for (const FolderEntry& entry : listing.value()) {
    if (Status cancelled = check_sync_cancel(); !cancelled) return cancelled;
    const std::string entry_rel = child_rel(rel, entry.name);
    if (excluded(walk, entry_rel)) continue;
    const std::string source_path = join_path(folder, entry.name);
    const auto meta = lstat_once(source_path);
    if (!meta) continue;  // vanished or unreadable: nothing to copy
    Status status = ok_status();
    switch (meta.value().st_mode & S_IFMT) {
      case S_IFREG:
        if (walk.limit != 0 && static_cast<std::uint64_t>(meta.value().st_size) > walk.limit) break;
        [[fallthrough]];
      case S_IFLNK:  // the size limit is for files, not for links
        status = compare_file_entry(entry_rel, source_path, join_path(walk.target_root, entry_rel), meta.value(),
                                    walk.webdav ? &*walk.webdav : nullptr, walk.verify, walk.entries);
        break;
      case S_IFDIR:
        status = compare_source_folder(walk, entry_rel, source_path);
        break;
      default:
        break;  // sockets, devices and pipes are not copied
    }
    if (!status) return status;
  }
  return ok_status();
}

Status collect_extra_entries(CompareWalk& walk, const std::string& rel) {
  if (Status cancelled = check_sync_cancel(); !cancelled) return cancelled;
  const std::string folder = path_at(walk.target_root, rel);
  auto listing = read_dir_retrying(folder);
  if (!listing) return prefixed_error("Ziel lesen fehlgeschlagen", listing.error());
  const SourcePresence source(path_at(walk.source_root, rel));
  for (const FolderEntry& entry : listing.value()) {
    if (Status cancelled = check_sync_cancel(); !cancelled) return cancelled;
    const std::string entry_rel = child_rel(rel, entry.name);
    if (excluded(walk, entry_rel)) continue;
    const std::string target_path = join_path(folder, entry.name);
    // The folder's own type answer spares a metadata read for every entry both sides have; the
    // metadata is read where the folder gives no type and for every line to be added.
    std::optional<struct stat> meta;
    const auto read_meta = [&]() -> Status {
      auto read = lstat_retrying(target_path);
      if (read) {
        meta = read.value();
        return ok_status();
      }
      if (read.error().kind == IoErrorKind::NotFound) return ok_status();
      return prefixed_error("Ziel-Metadaten lesen fehlgeschlagen", read.error());
    };
    mode_t type = type_of(entry.type);
    if (type == 0) {
      if (Status status = read_meta(); !status) return status;
      if (!meta) continue;
      type = meta->st_mode & S_IFMT;
    }
    if (!considered(type)) continue;
    const bool is_dir = type == S_IFDIR;

    // The source itself, when it lies inside the target, is never a deletion; what holds it is
    // entered so that its other content is compared.
    if (!walk.source_below_target.empty()) {
      const std::string& inner = walk.source_below_target;
      if (entry_rel == inner) continue;
      if (is_dir && inner.size() > entry_rel.size() && inner.compare(0, entry_rel.size(), entry_rel) == 0 &&
          inner[entry_rel.size()] == '/') {
        if (Status status = collect_extra_entries(walk, entry_rel); !status) return status;
        continue;
      }
    }
    const SourcePresence::Kind in_source = source.kind(entry.name);
    if (in_source == SourcePresence::Kind::Missing && is_dir && is_trunk_folder(entry_rel)) {
      if (Status status = collect_extra_entries(walk, entry_rel); !status) return status;
      continue;
    }
    if (in_source != SourcePresence::Kind::Missing) {
      const bool source_is_dir = in_source == SourcePresence::Kind::Folder;
      // Only a folder on both sides is entered: below a link the source's names are another
      // folder's, and below a file there are none.
      if (is_dir && source_is_dir) {
        if (Status status = collect_extra_entries(walk, entry_rel); !status) return status;
        continue;
      }
      // A file against a folder: the entry in the way of a listed copy goes first, as itself and
      // where deletions go, so the copy never removes it for good. Without a copy line (a link
      // to a folder, a dangling link, a file above the size limit) the pair stays as it is.
      if (is_dir == source_is_dir || walk.copy_rels.count(entry_rel) == 0) continue;
    }
    if (!meta) {
      if (Status status = read_meta(); !status) return status;
      if (!meta || !considered(meta->st_mode & S_IFMT)) continue;
    }
    walk.entries.push_back(SyncPreviewEntry{entry_rel, SyncAction::Delete, S_ISDIR(meta->st_mode),
                                            static_cast<std::uint64_t>(meta->st_size)});
  }
  return ok_status();
}

}  // namespace tandemix
