/*
 * Maps local paths below a drive folder to rclone targets and deletes them one run at a time, in
 * order, until one really fails. The registry record, the password and the whole target list are
 * settled before the first deletion, so a refused path leaves the server untouched. A failed run
 * is checked against a listing of the parent folder, and only an object that is still listed or
 * cannot be checked is logged and returned as an error. Success and cancellation both return no
 * error, so a caller tells them apart by its cancel flag and the progress events.
 */
#include "volumes/remote_delete.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/error_text.h"
#include "core/file_functions.h"
#include "core/path_text.h"
#include "platform/child_process.h"
#include "platform/write_all.h"
#include "remote/drive_folders.h"
#include "remote/keychain.h"
#include "remote/mount_registry.h"
#include "core/path_components.h"
#include "remote/rclone_errors.h"
#include "remote/rclone_paths.h"
#include "remote/rclone_rc.h"
#include "remote/rclone_run.h"
#include "remote/remote_spec_checks.h"
#include "volumes/delete_targets.h"

namespace tandemix::volumes {
namespace {

constexpr const char* kInvalidPath = "Ungültiger Netzlaufwerkspfad";
constexpr const char* kRootRefused = "Das Stammverzeichnis des Netzlaufwerks kann nicht gelöscht werden";
constexpr const char* kSftpRefused = "SFTP-Löschvorgänge laufen über das eingehängte SSHFS-Dateisystem";

IoError own_error(const char* text) { return IoError::own(IoErrorKind::InvalidInput, text); }

Result<DeleteTarget> remote_target(const std::string& path, const std::string& mount, const remote::RemoteSpec& spec) {
  if (path_equals(path, mount)) return own_error(kRootRefused);
  Result<std::string> below = require_path_below_mount(relative_path_below(path, mount));
  if (!below) return below.error();
  // The one mapping of drive paths to rclone paths: names below "TANDEMIX:" join without a
  // slash, so an FTP login folder is never mistaken for the server's root.
  Result<std::string> rclone_path = remote::remote_rclone_path(path, mount, spec);
  if (!rclone_path) return rclone_path.error();
  // A second root check on the mapped side: a path can differ from the mount path as text and
  // still map to the root, where a purge would take the whole drive.
  if (rclone_path.value() == remote::remote_rclone_root(spec)) return own_error(kRootRefused);
  // The folder answer later picks purge for a tree or deletefile for a single object. It comes
  // from the local path, so no extra rclone run is needed to ask the server.
  return DeleteTarget{path, rclone_path.value(), is_folder_no_follow(path)};
}

// The drive's record in the registry: mount path and descriptor must both match.
std::optional<remote::MountRecord> find_drive_record(const std::string& mount_path, const std::string& descriptor) {
  // The lock covers the whole search, and the record is returned as a copy, so it stays valid
  // after the registry is unlocked.
  remote::MountRegistryLock lock = remote::lock_mount_registry();
  for (const remote::MountRecord& record : lock.records()) {
    if (record.descriptor == descriptor && path_equals(record.mount_path, mount_path)) return record;
  }
  return std::nullopt;
}

// The obscured password of the drive: the one it was mounted with, else the keychain's.
Result<std::string> drive_obscured_password(const remote::MountRecord& record, const remote::RemoteSpec& spec,
                                            const std::string& rclone) {
  // An empty recorded password counts as none and falls through to the keychain. The recorded one
  // is already obscured and is used as it is; the keychain's has to pass through rclone first.
  if (record.obscured_password && !record.obscured_password->empty()) return *record.obscured_password;
  Result<std::optional<std::string>> stored = remote::read_remote_password(spec);
  if (!stored) return stored.error();
  if (!stored.value()) return own_error("err.remote.emptyPassword");
  return remote::obscure_password(rclone, *stored.value());
}

std::string text_of(const IoError& error) { return error.text(); }

struct RcloneRun {
  ChildOutcome outcome;
  std::vector<std::string> lines;
};

}  // namespace

Result<std::string> require_path_below_mount(const std::optional<std::string>& relative) {
  if (!relative) return own_error(kInvalidPath);
  return *relative;
}

RemotePresence check_remote_path_gone(const std::string& rclone, const std::string& rclone_path,
                                      const remote::EnvPairs& env) {
  const auto colon = rclone_path.find(':');
  if (colon == std::string::npos) return RemotePresence::Unknown;
  // "TANDEMIX:dir/report" splits into "TANDEMIX:dir" and "report". "TANDEMIX:a" has no slash after
  // the colon, so its parent is "TANDEMIX:", colon included.
  const auto slash = rclone_path.rfind('/');
  std::string parent, name;
  if (slash != std::string::npos && slash > colon) {
    parent = rclone_path.substr(0, slash);
    name = rclone_path.substr(slash + 1);
  } else {
    parent = rclone_path.substr(0, colon + 1);
    name = rclone_path.substr(colon + 1);
  }
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  if (name.empty() || parent.empty()) return RemotePresence::Unknown;
  ChildRequest request = remote::rclone_request(
      rclone, {"lsf", "--contimeout", "15s", "--timeout", "30s", "--retries", "1", parent}, env);
  Result<ChildOutcome> outcome = run_child(std::move(request));
  // A failed listing proves nothing about the object, so it must not end as Gone: the caller would
  // report a deletion that may not have happened.
  if (!outcome || !outcome.value().succeeded()) return RemotePresence::Unknown;
  const std::string text = lossy_text(outcome.value().out);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Only a carriage return is stripped. Spaces belong to the name, so a listed "report" does not
    // match "report ".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == name || line == name + "/") return RemotePresence::Present;
  }
  return RemotePresence::Gone;
}

void append_remote_delete_log(const std::string& rclone_path, const std::vector<std::string>& lines) {
  Result<std::string> folder = remote::app_volumes_dir();
  if (!folder) return;
  const std::string log = join_path(folder.value(), "remote-delete.log");
  // With O_NOFOLLOW a symbolic link in the log's place makes the open fail, and the entry is
  // dropped.
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return;
  std::string text = "--- " + rclone_path + "\n";
  for (const std::string& line : lines) text += line + "\n";
  (void)write_all(fd, text.data(), text.size());
  close(fd);
}

std::optional<std::string> delete_remote_drive_paths(const remote::RemoteSpec& spec, const std::string& mount_path,
                                                     const std::vector<std::string>& paths, DeleteProgress& progress) {
  // Refused before the first progress report, so the caller sees no event for an SFTP drive.
  if (spec.protocol == remote::RemoteProtocol::Sftp) return std::string(kSftpRefused);
  report_delete_path(progress, mount_path);
  if (Status valid = remote::validate_remote_spec(spec, true); !valid) return text_of(valid.error());
  if (paths.empty() || progress.cancelled()) return std::nullopt;
  const std::optional<remote::MountRecord> record = find_drive_record(mount_path, remote::remote_descriptor(spec));
  if (!record) return std::string("err.remote.notOurs");
  // The drive's own spec and password, as its mount used them.
  const remote::RemoteSpec& drive_spec = record->spec ? *record->spec : spec;
  Result<std::string> rclone = remote::find_rclone_binary();
  if (!rclone) return text_of(rclone.error());
  Result<std::string> obscured = drive_obscured_password(*record, drive_spec, rclone.value());
  if (!obscured) return text_of(obscured.error());
  // One bad path refuses the whole list here. There can be fewer targets than paths: "dir/sub/f1"
  // and "dir" become one purge of "dir".
  Result<std::vector<DeleteTarget>> targets = build_delete_targets(
      paths, [&](const std::string& path) { return remote_target(path, mount_path, drive_spec); });
  if (!targets) return text_of(targets.error());
  for (const DeleteTarget& target : targets.value()) {
    if (progress.cancelled()) return std::nullopt;
    const remote::EnvPairs env = remote::build_remote_rclone_env(drive_spec, obscured.value());
    ChildRequest request = remote::rclone_request(
        rclone.value(),
        {target.as_folder ? "purge" : "deletefile", "--checkers", "32", "--contimeout", "15s", "--timeout", "2m",
         "--retries", "3", "--retries-sleep", "3s", "--low-level-retries", "10", target.rclone_path},
        env);
    std::vector<std::string> lines;
    // Each line is copied, because the view is only lent to the callback.
    request.on_err_line = [&lines](std::string_view line) { lines.emplace_back(line); };
    request.cancel = progress.cancel.get();
    Result<ChildOutcome> outcome = run_child(std::move(request));
    if (!outcome) return std::string("err.remote.mountFailed");
    // A cancelled purge may have removed part of the tree, so the path is not reported as deleted.
    if (outcome.value().end == ChildEnd::Cancelled) return std::nullopt;
    if (outcome.value().succeeded()) {
      progress.events.path_deleted(target.local_path);
      continue;
    }
    // rclone also fails when the object had already vanished: "directory not found" with a parent
    // listing of "b" and "other/" counts "a" as deleted.
    if (check_remote_path_gone(rclone.value(), target.rclone_path, env) == RemotePresence::Gone) {
      progress.events.path_deleted(target.local_path);
      continue;
    }
    append_remote_delete_log(target.rclone_path, lines);
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    return remote::classify_connection_error(joined);
  }
  // The deletions went past the mount, so its cached folders have to be forgotten. The count is of
  // requested paths, not targets: two paths covered by one purge add 2.
  if (!progress.cancelled()) {
    remote::forget_rclone_vfs_dirs(mount_path, paths);
    add_deleted_count(progress, mount_path, paths.size());
  }
  return std::nullopt;
}

}  // namespace tandemix::volumes
