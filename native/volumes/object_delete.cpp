/*
 * Deletes paths of a mounted object storage by running rclone against the storage itself. A
 * request passes through stages: every path is matched to the expected profile, the secret and the
 * rclone binary are fetched, all paths are turned into targets, and then the targets run one after
 * another. Nothing is removed before the last stage, so a refusal in an earlier one leaves the
 * storage untouched. Once runs have begun, an error or a cancel stops the rest but does not bring
 * back what is already gone.
 */
#include "volumes/object_delete.h"

#include "core/file_functions.h"
#include "core/path_text.h"
#include "platform/text.h"
#include "remote/keychain.h"
#include "remote/object_storage_lookup.h"
#include "remote/object_storage_ops.h"
#include "remote/object_storage_rclone.h"
#include "core/path_components.h"
#include "remote/rclone_env.h"
#include "volumes/delete_targets.h"

namespace tandemix::volumes {
namespace {

constexpr const char* kInvalidPath = "Ungültiger Objekt-Speicherpfad";
constexpr const char* kRootRefused = "Das Stammverzeichnis des Objekt-Speichers kann nicht gelöscht werden";
constexpr const char* kNotOurs = "err.remote.notOurs";

IoError own_error(const char* text) { return IoError::own(IoErrorKind::InvalidInput, text); }

// Checks one path and decides whether it is deleted as a folder or as a single object. It needs
// the whole request, since the other paths can settle that question without asking the storage.
Result<DeleteTarget> object_target(const std::string& path, const std::vector<std::string>& paths,
                                   const std::vector<std::string>& folder_paths) {
  Result<remote::ObjectStorageMount> drive = remote::require_object_storage_mount(remote::find_object_storage_mount(path));
  if (!drive) return drive.error();
  const remote::ObjectStorageMount& mount = drive.value();
  // Refused before anything else is derived from the path, because a purge of the drive folder
  // would take everything in it.
  if (path_equals(mount.path, mount.mount_path)) return own_error(kRootRefused);
  Result<std::string> below =
      remote::require_object_storage_path(relative_path_below(mount.path, mount.mount_path));
  if (!below) return below.error();
  const auto names = path_components(mount.path);
  // Starts after the mount folder's own components: with 3 of them and a path of 5, the names at
  // index 3 and 4 are checked. A ".." could lead the remote path out of the folder it seems to
  // name.
  for (std::size_t i = path_components(mount.mount_path).size(); i < names.size(); ++i) {
    if (names[i] == ".." || names[i] == "/" || !is_valid_utf8(names[i])) return own_error(kInvalidPath);
  }
  Result<std::string> rclone_path = remote::object_storage_rclone_path(mount);
  if (!rclone_path) return rclone_path.error();
  bool as_folder = false;
  for (const std::string& folder : folder_paths) as_folder = as_folder || path_equals(folder, path);
  // A path that holds another requested one must be a folder: for "dir/a.txt" and "dir", "dir" is
  // settled here without a look-up.
  if (!as_folder) as_folder = remote::any_path_strictly_below(paths, path);
  // Inside another requested path (a folder then): dropped for that one's purge, never looked up.
  bool inside_requested = false;
  for (const std::string& other : paths) {
    inside_requested = inside_requested || (path_starts_with(path, other) && !path_equals(path, other));
  }
  if (!as_folder && !inside_requested) {
    // Three outcomes: no answer at all falls back to the local file system, without following a
    // symlink; an error ends the request; otherwise the value says whether it is a folder.
    const std::optional<Result<bool>> stat = remote::object_storage_entry_stat(path);
    if (!stat) {
      as_folder = is_folder_no_follow(path);
    } else if (!stat->ok()) {
      return stat->error();
    } else {
      as_folder = stat->value();
    }
  }
  return DeleteTarget{path, rclone_path.value(), as_folder};
}

// Whether the storage still lists the path; true when it cannot tell.
bool object_storage_lists(const std::string& path) {
  // Doubt counts as still listed, so a failed run is taken for a success only when the storage
  // clearly answers that the path is gone.
  const std::optional<Result<bool>> exists = remote::object_storage_path_exists(path);
  return !exists || !exists->ok() || exists->value();
}

}  // namespace

std::optional<std::string> delete_object_storage_paths(const remote::ObjectStorageProfile& profile,
                                                       const std::vector<std::string>& paths,
                                                       const std::vector<std::string>& folder_paths,
                                                       const CancelFlag& cancel) {
  if (paths.empty() || cancel.is_cancelled()) return std::nullopt;
  const std::string expected = remote::object_storage_descriptor(profile);
  std::optional<remote::ObjectStorageProfile> run_profile;
  // Goes through all paths before any work starts, so one foreign path at the end refuses the
  // whole request. The profile used from here on is the one held by the first path's mount, not
  // the caller's copy; the descriptor comparison ties the two together.
  for (const std::string& path : paths) {
    const std::optional<remote::ObjectStorageMount> drive = remote::find_object_storage_mount(path);
    if (!drive) {
      remote::append_object_storage_copy_log("delete rejected: path is not in an active object-storage mount");
      return std::string(kNotOurs);
    }
    if (drive->descriptor != expected) {
      remote::append_object_storage_copy_log("delete rejected: object-storage profiles do not match");
      return std::string(kNotOurs);
    }
    if (!run_profile) run_profile = drive->profile;
  }
  // The dereference holds because the list is not empty and each path that got this far had a
  // drive.
  if (std::optional<std::string> invalid = remote::validate_object_storage_profile(*run_profile)) return invalid;
  remote::append_object_storage_copy_log("delete start profile=" + run_profile->id +
                                         " paths=" + std::to_string(paths.size()));
  Result<std::string> secret = remote::load_object_storage_secret(run_profile->id);
  if (!secret) return secret.error().text();
  Result<std::string> rclone = remote::find_rclone_binary();
  if (!rclone) return rclone.error().text();
  // All targets are built before the first run, so a failed look-up for the last path still
  // deletes nothing.
  Result<std::vector<DeleteTarget>> targets = build_delete_targets(
      paths, [&](const std::string& path) { return object_target(path, paths, folder_paths); });
  if (!targets) return targets.error().text();
  for (const DeleteTarget& target : targets.value()) {
    // A cancel between two targets returns no error, just like full success; the caller has to
    // consult its own flag to tell them apart.
    if (cancel.is_cancelled()) return std::nullopt;
    // "purge" removes a path with all its contents, "deletefile" a single object, which is why the
    // folder decision has to be right by now.
    ChildRequest request = remote::object_storage_rclone_request(
        rclone.value(), *run_profile, secret.value(),
        {target.as_folder ? "purge" : "deletefile", "--checkers", "32", "--contimeout", "15s", "--timeout", "2m",
         "--retries", "3", target.rclone_path});
    request.cancel = cancel.get();
    Result<ChildOutcome> run = run_child(std::move(request));
    if (!run) return std::string("err.remote.mountFailed");
    const ChildOutcome& outcome = run.value();
    if (outcome.end == ChildEnd::Cancelled) {
      remote::append_object_storage_copy_log("delete cancelled");
      return std::nullopt;
    }
    // A failed run whose object the storage no longer lists (gone before or during the run)
    // counts as deleted, as on the other servers; rclone refuses "deletefile" of a missing one.
    if (!outcome.succeeded() && object_storage_lists(target.local_path)) {
      const std::string text = remote::copy_text_to_delete_text(
          remote::object_storage_copy_failure_message(outcome.err, secret.value()));
      // An end other than a normal exit is logged in the shell's manner, as 128 plus the code: 9
      // becomes 137.
      const int code = outcome.end == ChildEnd::Exited ? outcome.code : 128 + outcome.code;
      remote::append_object_storage_copy_log("delete failed (exit status: " + std::to_string(code) + "): " + text);
      // The first real failure ends the loop; later targets are not tried.
      return text;
    }
    remote::append_object_storage_copy_log("delete completed");
  }
  return std::nullopt;
}

}  // namespace tandemix::volumes
