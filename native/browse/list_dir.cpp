/*
 * Lists a folder by the kind of drive it lies on. list_dir expands the tilde, lets resolve_drive
 * classify the path and then takes one of three routes: object storage, an rclone drive, or the
 * file system. The rclone route runs "rclone lsjson" and, when that fails, falls through to the
 * file system route on the mounted folder. The remote routes convert their entries into the same
 * DirListing that the local one gives, so a caller need not know which route answered.
 */
#include "browse/list_dir.h"

#include <cstdio>

#include "browse/local_listing.h"
#include "browse/remote_entries.h"
#include "browse/webdav_repair.h"
#include "drives/resolve_drive.h"
#include "remote/keychain.h"
#include "remote/object_storage_lookup.h"
#include "remote/rclone_list.h"
#include "remote/rclone_paths.h"
#include "remote/rclone_run.h"
#include "remote/sftp_login.h"
#include "core/error_text.h"
#include "core/path_functions.h"
#include "core/path_text.h"

namespace tandemix {

// Translates the mounted folder into rclone's remote path, runs the listing there and builds the
// entries with paths under the mounted folder again, so they can be used like those read from the
// mount.
Result<std::vector<RemoteEntry>> list_remote_dir_rclone(const std::string& folder,
                                                        const remote::RemoteMountMatch& drive) {
  Result<std::string> remote_path = remote::remote_rclone_path(folder, drive.mount_path, drive.spec);
  if (!remote_path) return remote_path.error();
  // The time limits and the small number of retries bound the wait for a server that does not
  // answer; list_dir tries the mount only after this call has returned.
  Result<ChildOutcome> run = remote::run_remote_rclone(
      drive.spec, drive.obscured_password,
      {"lsjson", "--no-mimetype", "--contimeout", "15s", "--timeout", "2m", "--retries", "2", remote_path.value()});
  if (!run) return run.error();
  if (!run.value().succeeded()) {
    // Masked in case the server repeats the password; an unreadable one masks nothing.
    const auto password = remote::read_remote_password(drive.spec);
    // There are two ways to have no password: reading it failed, or none is stored. Both give an
    // empty text.
    const std::string secret = password && password.value() ? *password.value() : std::string();
    const std::string_view failed = remote::direct_copy_failed_sentence(drive.spec.protocol);
    return IoError::own(IoErrorKind::Other, remote::tool_failure_message(failed, run.value().err, secret));
  }
  auto listed = remote::parse_rclone_list(run.value().out, "Die Antwort des Netzlaufwerks konnte nicht gelesen werden");
  if (!listed) return listed.error();
  const std::string base = normalize_path(folder);
  std::vector<RemoteEntry> entries;
  entries.reserve(listed.value().size());
  for (auto& item : listed.value()) {
    RemoteEntry entry;
    // Must come before the name is moved out on the next line, or the path would be joined with a
    // moved-from string.
    entry.path = join_path(base, item.name);
    entry.name = std::move(item.name);
    // A negative size, which rclone uses for an unknown one, becomes 0; the cast alone would turn
    // -1 into 2^64 - 1.
    entry.size = item.size < 0 ? 0 : static_cast<uint64_t>(item.size);
    entry.mtime = parse_rfc3339_secs(item.mod_time);
    entry.is_dir = item.is_dir;
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<DirListing> list_dir(const std::string& path, bool show_hidden) {
  const std::string expanded = expand_tilde(path);
  const drives::Drive drive = drives::resolve_drive(expanded);

  // Object storage: its answer is final; the placeholder folder on disk is always empty.
  if (const auto* mount = drive.object_storage()) {
    // An error is returned here without trying the disk, since an empty placeholder would look
    // like an empty folder.
    auto objects = remote::list_object_storage_dir(*mount);
    if (!objects.ok()) return objects.error();
    DirListing listing;
    listing.entries = object_entries_to_dir_entries(objects.value(), show_hidden,
                                                    object_dir_times_for_path(*mount));
    return listing;
  }

  // The program's own remote drive: straight from the server, else from the mounted folder.
  if (const auto* server = drive.rclone_server()) {
    auto entries = list_remote_dir_rclone(expanded, *server);
    if (entries.ok()) {
      DirListing listing;
      listing.entries = remote_entries_to_dir_entries(entries.value(), show_hidden);
      return listing;
    }
    // The caller never sees this failure, so standard error is the one place that tells why the
    // mount was read. The path goes through lossy_text because a file name need not be valid text.
    const std::string line = "[tandemix] direktes Lesen (Verzeichnis) fehlgeschlagen fuer " + lossy_text(expanded) +
                             ": " + entries.error().text() + " \u2013 lese vom eingehaengten Pfad\n";
    std::fputs(line.c_str(), stderr);
  }

  auto local = list_local_dir(expanded, show_hidden);
  if (!local.ok()) {
    // Keeps the kind of the error for callers that branch on it, and puts the expanded path in
    // front of the system's text.
    return IoError::own(local.error().kind, path_error_text(expanded, local.error()), expanded);
  }
  // Also reached by the fallback above. The repair works on the listing in place, before it is
  // returned.
  if (needs_webdav_repair(local.value())) repair_webdav_listing(expanded, local.value());
  return local;
}

}  // namespace tandemix
