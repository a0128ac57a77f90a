/*
 * Answers what lies at a path on an object-storage drive by asking rclone, since the drive's local
 * folder is only a placeholder. A path is first matched to a registered drive; the resulting
 * ObjectStorageMount is turned into an rclone path and listed with "lsjson". Stat and existence
 * have no rclone call of their own: they list the parent folder and look for the name in it. The
 * overloads that take a path add the drive look-up and then call the ones that take a mount. The
 * recorded folder creation times are read here too, from a local file.
 */
#include "remote/object_storage_lookup.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "remote/drive_folders.h"
#include "remote/keychain.h"
#include "remote/mount_registry.h"
#include "remote/object_storage_rclone.h"
#include "core/path_components.h"
#include "remote/rclone_list.h"

namespace tandemix::remote {
namespace {

IoError failure(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

// The folder to list to find the mount's path in, with the name to look for; none for the drive
// folder itself and for a path whose last component is "..".
struct ParentAndName {
  std::string parent;
  std::string name;
};

// For a drive at "/m/b" and the path "/m/b/x/y" this gives the parent "/m/b/x" and the name "y".
// The parent is a full local path, because it goes back through list_object_storage_dir, which
// looks up the drive again.
std::optional<ParentAndName> parent_and_name(const ObjectStorageMount& mount) {
  if (path_equals(mount.path, mount.mount_path)) return std::nullopt;
  const auto split = split_last_component(mount.path);
  if (!split) return std::nullopt;
  // The name is made text because it is compared with the names rclone lists.
  return ParentAndName{split->parent.empty() ? mount.mount_path : std::string(split->parent),
                       lossy_text(split->name)};
}

}  // namespace

std::optional<ObjectStorageMount> find_object_storage_mount(const std::string& path) {
  return find_object_storage_mount(path, copy_mount_records());
}

std::optional<ObjectStorageMount> find_object_storage_mount(const std::string& path,
                                                            const std::vector<MountRecord>& records) {
  // Resolved without the registry lock: a hanging drive blocks this look-up only. Without an
  // object-storage drive nothing touches the disk.
  std::optional<std::string> canonical;
  for (const MountRecord& r : records) {
    if (!r.object_storage) continue;
    // Resolved at the first object-storage record and reused for the others. Both sides are
    // resolved, so a path that reaches the drive through a symbolic link still matches its mount
    // folder.
    if (!canonical) canonical = canonical_or_unchanged(path);
    const std::string mount = canonical_or_unchanged(r.mount_path);
    if (path_starts_with(*canonical, mount)) {
      // The result holds its own copies, so it stays usable after the drive has left the registry.
      return ObjectStorageMount{r.descriptor, mount, *canonical, *r.object_storage};
    }
  }
  return std::nullopt;
}

bool is_object_storage_path(const std::string& path) { return find_object_storage_mount(path).has_value(); }

Result<std::string> object_storage_rclone_path(const ObjectStorageMount& mount) {
  const std::string root = object_storage_container_root(mount.profile);
  const std::optional<std::string> below = relative_path_below(mount.path, mount.mount_path);
  if (!below) return root;
  std::string names;
  // Cuts the path at each "/": "a//./b" yields "a", "", "." and "b", and the result is "a/b". The
  // last name ends at the text's size, which puts `start` one past it and ends the loop; a
  // trailing "/" only adds one empty name, which is skipped.
  for (size_t start = 0; start <= below->size();) {
    size_t end = below->find('/', start);
    if (end == std::string::npos) end = below->size();
    const std::string_view name = std::string_view(*below).substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") return failure("Ungültiger Objekt-Speicherpfad");
    if (!names.empty()) names += '/';
    names += name;
  }
  // Reached when the path held nothing but empty and "." names; it then means the container root
  // itself.
  if (names.empty()) return root;
  // A root that ends in "/" would give a doubled slash before the names: "r:c/" and "a/b" must
  // join as "r:c/a/b".
  std::string_view trimmed = root;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  return std::string(trimmed) + "/" + names;
}

std::optional<Result<std::vector<RemoteEntry>>> list_object_storage_dir(const std::string& folder) {
  const std::optional<ObjectStorageMount> mount = find_object_storage_mount(folder);
  if (!mount) return std::nullopt;
  return list_object_storage_dir(*mount);
}

Result<std::vector<RemoteEntry>> list_object_storage_dir(const ObjectStorageMount& mount) {
  using Answer = Result<std::vector<RemoteEntry>>;
  // The secret and the target come before the child process, so a missing secret or a ".." name
  // fails without starting rclone.
  const Result<std::string> secret = load_object_storage_secret(mount.profile.id);
  if (!secret) return Answer(secret.error());
  const Result<std::string> target = object_storage_rclone_path(mount);
  if (!target) return Answer(target.error());
  // Without "--no-mimetype" rclone may need an extra request per object to learn its type, which
  // is not used here.
  const Result<ChildOutcome> run = run_object_storage_rclone(
      mount.profile, secret.value(),
      {"lsjson", "--no-mimetype", "--contimeout", "15s", "--timeout", "2m", "--retries", "2", target.value()});
  if (!run) return Answer(run.error());
  if (!run.value().succeeded()) return Answer(failure(object_storage_failure_message(run.value().err, secret.value())));
  const auto listed = parse_rclone_list(run.value().out, "Objekt-Speicher-Antwort konnte nicht gelesen werden");
  if (!listed) return Answer(listed.error());
  std::vector<RemoteEntry> entries;
  entries.reserve(listed.value().size());
  for (const RcloneListEntry& e : listed.value()) {
    // rclone reports -1 for an unknown size; cast directly, that would become
    // 18446744073709551615, so negative sizes count as 0. The entry's path is put below
    // mount.path, so it is again a path on the drive.
    entries.push_back(RemoteEntry{e.name, join_path(mount.path, e.path),
                                  static_cast<uint64_t>(std::max<int64_t>(0, e.size)),
                                  parse_rfc3339_secs(e.mod_time), e.is_dir});
  }
  return Answer(std::move(entries));
}

std::optional<Result<std::optional<RemoteEntry>>> stat_object_storage_path(const std::string& path) {
  const auto mount = find_object_storage_mount(path);
  if (!mount) return std::nullopt;
  return stat_object_storage_path(*mount);
}

Result<std::optional<RemoteEntry>> stat_object_storage_path(const ObjectStorageMount& mount) {
  using Answer = Result<std::optional<RemoteEntry>>;
  const auto split = split_last_component(mount.path);
  if (!split && !path_equals(mount.path, mount.mount_path)) {
    return Answer(std::optional<RemoteEntry>(RemoteEntry{"", mount.mount_path, 0, 0, true}));
  }
  const auto where = parent_and_name(mount);
  if (!where) return Answer(std::optional<RemoteEntry>());  // the drive folder: its parent is local
  const auto listing = list_object_storage_dir(where->parent);
  // The call above searches the registry anew, so the drive may have gone since `mount` was found;
  // that reads as not found.
  if (!listing) return Answer(std::optional<RemoteEntry>());
  if (!listing->ok()) return Answer(listing->error());
  for (const RemoteEntry& e : listing->value()) {
    // Names must match exactly, including case.
    if (e.name == where->name) return Answer(std::optional<RemoteEntry>(e));
  }
  return Answer(std::optional<RemoteEntry>());
}

std::optional<Result<bool>> object_storage_path_exists(const std::string& path) {
  const auto mount = find_object_storage_mount(path);
  if (!mount) return std::nullopt;
  return object_storage_path_exists(*mount);
}

Result<bool> object_storage_path_exists(const ObjectStorageMount& mount) {
  const auto where = parent_and_name(mount);
  // Differs from the stat above: without a parent to list, the drive folder counts as existing
  // although stat gives no entry for it.
  if (!where) return Result<bool>(true);
  const auto listing = list_object_storage_dir(where->parent);
  if (!listing) return Result<bool>(false);
  // A failed listing is passed on as an error, so a storage that cannot be reached is not mistaken
  // for a missing path.
  if (!listing->ok()) return Result<bool>(listing->error());
  for (const RemoteEntry& e : listing->value()) {
    if (e.name == where->name) return Result<bool>(true);
  }
  return Result<bool>(false);
}

std::optional<std::string> object_directory_times_path() {
  const auto dir = app_remote_dir();
  if (!dir.ok()) return std::nullopt;
  return join_path(dir.value(), "object-directory-times.json");
}

ObjectDirectoryTimes load_object_directory_times() {
  const auto file = object_directory_times_path();
  if (!file) return {};
  std::ifstream in(*file, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  ObjectDirectoryTimes times;
  try {
    // The JSON reader rejects text that is not UTF-8.
    const nlohmann::json doc = nlohmann::json::parse(text.str());
    const nlohmann::json& entries = doc.at("entries");
    // items() also walks arrays, with "0", "1" and so on as keys, so without this check an array
    // would be taken for named entries.
    if (!entries.is_object()) return {};
    for (const auto& [descriptor, folders] : entries.items()) {
      if (!folders.is_object()) return {};
      for (const auto& [folder, secs] : folders.items()) {
        if (!secs.is_number_integer()) return {};
        // A number such as 9223372036854775808 does not fit int64_t and would turn negative in the
        // conversion below instead of throwing.
        if (secs.is_number_unsigned() && secs.get<uint64_t>() > INT64_MAX) return {};
        times[descriptor][folder] = secs.get<int64_t>();
      }
    }
  } catch (const nlohmann::json::exception&) {
    return {};  // a missing, half-written or malformed file reads as no recorded times
  }
  return times;
}

}  // namespace tandemix::remote
