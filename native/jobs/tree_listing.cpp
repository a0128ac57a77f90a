/*
 * Lists everything below a root into one map by one of three routes: list_tree_entries resolves
 * the root to a drive, then runs rclone's lsjson for object storage or a served drive, or walks
 * the folders with lstat. Both rclone routes parse the answer and pass it to add_listed, while
 * LocalWalk fills the map itself; all filter through is_excluded_for_listing and poll
 * check_sync_cancel for each entry. The first error ends the listing and the partly filled map is
 * dropped, so a caller never mistakes half a tree for a whole one.
 */
#include "jobs/tree_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "drives/resolve_drive.h"
#include "jobs/ignore_patterns.h"
#include "jobs/sync_cancel.h"
#include "remote/keychain.h"
#include "remote/object_storage_lookup.h"
#include "remote/object_storage_rclone.h"
#include "remote/rclone_list.h"
#include "remote/rclone_paths.h"
#include "remote/rclone_remote_lookup.h"
#include "remote/rclone_run.h"
#include "remote/sftp_login.h"

namespace tandemix {
namespace {

constexpr std::string_view kUndoFolder = ".TandemixUndo";
// rclone's exit status for a folder that does not exist.
constexpr int kRcloneDirNotFound = 3;

IoError own(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

// rclone's answer for a folder that does not exist.
bool is_missing_folder(const ChildOutcome& ran) {
  // Either sign is enough, but only for a process that exited by itself: status 3, or another
  // status with the phrase in its error text.
  return ran.end == ChildEnd::Exited &&
         (ran.code == kRcloneDirNotFound || ran.err.find("directory not found") != std::string::npos);
}

// Adds the listed elements to the map: cancel checked, empty and excluded paths left out.
Status add_listed(const std::vector<remote::RcloneListEntry>& listed, bool name_fallback,
                  const std::vector<std::string>& patterns, TreeMap& map) {
  for (const remote::RcloneListEntry& e : listed) {
    if (Status st = check_sync_cancel(); !st) return st;
    // With name_fallback, an element without a path is filed under its name; without it, rel stays
    // empty and the element is dropped below.
    const std::string& rel = e.path.empty() && name_fallback ? e.name : e.path;
    if (rel.empty() || is_excluded_for_listing(rel, patterns)) continue;
    TreeEntry entry;
    entry.is_dir = e.is_dir;
    // A negative size becomes 0 before the cast, since -1 as an unsigned 64-bit number would be
    // 18446744073709551615.
    entry.size = e.is_dir || e.size < 0 ? 0 : static_cast<std::uint64_t>(e.size);
    entry.mtime = parse_rfc3339_secs(e.mod_time ? std::optional<std::string_view>(*e.mod_time) : std::nullopt);
    // Assignment replaces an earlier entry for the same path as a whole, so the last duplicate in
    // the listing wins.
    map[rel] = entry;
  }
  return ok_status();
}

Result<TreeMap> list_rclone_drive(const std::string& root, const remote::RemoteMountMatch& drive,
                                  const std::vector<std::string>& patterns, bool missing_is_empty) {
  auto path = remote::remote_rclone_path(root, drive.mount_path, drive.spec);
  if (!path) return path.error();
  auto outcome = remote::run_remote_rclone(drive.spec, drive.obscured_password,
                                           {"lsjson", "--recursive", "--no-mimetype", "--contimeout", "15s",
                                            "--timeout", "5m", "--retries", "2", path.value()});
  if (!outcome) return outcome.error();
  const ChildOutcome& ran = outcome.value();
  if (!ran.succeeded()) {
    // Tested before the error text is built: a missing folder is a valid empty side only if the
    // caller allows it, and other failures stay errors even then.
    if (missing_is_empty && is_missing_folder(ran)) return TreeMap{};
    // The plain password is needed only here, to mask it in rclone's error text. If it cannot be
    // read, rclone's failure is still what gets reported.
    auto password = remote::read_remote_password(drive.spec);
    const std::string secret = password && password.value() ? *password.value() : std::string();
    const std::string_view failed = remote::direct_copy_failed_sentence(drive.spec.protocol);
    return own(remote::tool_failure_message(failed, ran.err, secret));
  }
  auto listed = remote::parse_rclone_list(ran.out, "Die Antwort des Netzlaufwerks konnte nicht gelesen werden");
  if (!listed) return listed.error();
  TreeMap map;
  if (Status st = add_listed(listed.value(), true, patterns, map); !st) return st.error();
  return map;
}

Result<TreeMap> list_object_storage(const remote::ObjectStorageMount& mount, const std::vector<std::string>& patterns,
                                    bool missing_is_empty) {
  // Loaded before the run because rclone needs it; the same value later masks the failure text.
  auto secret = remote::load_object_storage_secret(mount.profile.id);
  if (!secret) return secret.error();
  auto path = remote::object_storage_rclone_path(mount);
  if (!path) return path.error();
  auto outcome = remote::run_object_storage_rclone(mount.profile, secret.value(),
                                                   {"lsjson", "--recursive", "--no-mimetype", "--contimeout", "15s",
                                                    "--timeout", "2m", "--retries", "2", path.value()});
  if (!outcome) return outcome.error();
  const ChildOutcome& ran = outcome.value();
  if (!ran.succeeded()) {
    if (missing_is_empty && is_missing_folder(ran)) return TreeMap{};
    return own(remote::object_storage_failure_message(ran.err, secret.value()));
  }
  auto listed = remote::parse_rclone_list(ran.out, "Objekt-Speicher-Antwort konnte nicht gelesen werden");
  if (!listed) return listed.error();
  TreeMap map;
  // No name fallback on this route: an element with an empty path is left out, whereas
  // list_rclone_drive files it under its name.
  if (Status st = add_listed(listed.value(), false, patterns, map); !st) return st.error();
  return map;
}

// Walks a local tree depth first and adds to the caller's map. It holds references to the patterns
// and the map, so both must outlive it.
class LocalWalk {
 public:
  LocalWalk(const std::vector<std::string>& patterns, TreeMap& map) : patterns_(patterns), map_(map) {}

  Status walk(const std::string& folder, const std::string& rel_folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return read_error(errno, folder);
    // The names are collected first so that the folder is closed before the walk goes deeper; one
    // directory handle is open at a time, however deep the tree.
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // therefore cleared before each call, as the work on a name may have changed it.
    errno = 0;
    while (dirent* e = readdir(dir)) {
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
      errno = 0;
    }
    // Saved before closedir, which may overwrite errno.
    const int read_errno = errno;
    closedir(dir);
    if (read_errno != 0) return read_error(read_errno, folder);
    for (const std::string& name : names) {
      if (Status st = check_sync_cancel(); !st) return st;
      const std::string path = folder + "/" + name;
      // Entries directly below the root get no leading "/": "sub" comes from an empty rel_folder,
      // then "sub/a.txt" from "sub".
      const std::string rel = rel_folder.empty() ? name : rel_folder + "/" + name;
      struct stat meta {};
      // lstat does not follow links, so a link to a folder is listed as a link and never entered,
      // which also rules out endless loops. An entry that vanishes after its name was read ends
      // the whole listing with an error.
      if (lstat(path.c_str(), &meta) != 0) {
        return own("Metadaten lesen fehlgeschlagen: " + lossy_text(path) + ": " + IoError::from_errno(errno).text());
      }
      const bool is_dir = S_ISDIR(meta.st_mode);
      // An excluded folder is still walked: each entry below it is tested for itself.
      if (!is_excluded_for_listing(rel, patterns_) && (is_dir || S_ISREG(meta.st_mode) || S_ISLNK(meta.st_mode))) {
        // Sockets, pipes and devices do not get this far. For a link, st_size is the length of its
        // target text: a link to "a.txt" has size 5.
        map_[rel] = TreeEntry{is_dir ? 0 : static_cast<std::uint64_t>(meta.st_size),
                              static_cast<std::int64_t>(system_time_to_unix_secs(meta.st_mtim)), is_dir};
      }
      if (is_dir) {
        if (Status st = walk(path, rel); !st) return st;
      }
    }
    return ok_status();
  }

 private:
  static IoError read_error(int error, const std::string& path) {
    // Only ENOENT gets a kind of its own, so callers can tell a missing folder from an unreadable
    // one without parsing the text.
    return IoError::own(error == ENOENT ? IoErrorKind::NotFound : IoErrorKind::Other,
                        "Verzeichnis lesen fehlgeschlagen: " + lossy_text(path) + ": " + IoError::from_errno(error).text());
  }

  const std::vector<std::string>& patterns_;
  TreeMap& map_;
};

}  // namespace

bool is_excluded_for_listing(std::string_view rel, const std::vector<std::string>& patterns) {
  if (is_builtin_excluded(rel) || matches_ignore_pattern(rel, patterns)) return true;
  // Compares whole path segments, so the folder is found at any depth but not as part of a longer
  // name. For "a/.TandemixUndo/x" the first segment is "a" (0 to 1), the second starts at 2, ends
  // at 15 and matches. After the last segment, start is size + 1 and the loop ends.
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    if (rel.substr(start, end - start) == kUndoFolder) return true;
    start = end + 1;
  }
  return false;
}

bool is_listed_drive(const std::string& root) {
  // Tests the same two drive kinds as list_tree_entries and must stay in step with it: true means
  // the root is listed by rclone, false that it is walked locally.
  const drives::Drive drive = drives::resolve_drive(root);
  return drive.object_storage() || drive.rclone_server();
}

Result<TreeMap> list_tree_entries(const std::string& root, const std::vector<std::string>& patterns,
                                  bool missing_is_empty) {
  const drives::Drive drive = drives::resolve_drive(root);
  if (const auto* mount = drive.object_storage()) return list_object_storage(*mount, patterns, missing_is_empty);
  if (const auto* server = drive.rclone_server()) return list_rclone_drive(root, *server, patterns, missing_is_empty);
  TreeMap map;
  if (missing_is_empty) {
    struct stat meta {};
    // Only a missing root counts as empty; other lstat failures fall through to the walk, which
    // reports them. A dangling link as root exists for lstat, so it fails in the walk too.
    if (lstat(root.c_str(), &meta) != 0 && errno == ENOENT) return map;
  }
  LocalWalk walk(patterns, map);
  if (Status st = walk.walk(root, ""); !st) return st.error();
  return map;
}

}  // namespace tandemix
