#pragma once
// Deleting on the server behind a WebDAV volume that the system mounted: one DELETE request per
// path with the login stored for the server, read once per server and run.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/network_passwords.h"
#include "volumes/delete_progress.h"
#include "volumes/webdav_lookup.h"

namespace tandemix::volumes {

// Server ("host:port") -> its stored login, or none when it has none; one per run.
struct WebDavCredentialCache {
  std::map<std::string, std::optional<NetworkLogin>> logins;
};

// A failed removal: the error, and whether its text already is the run's whole error (the
// missing-credentials text, which names the path itself).
struct WebDavDeleteFailure {
  IoError error;
  bool is_run_text = false;
};

// Whether a login is kept for the volume's server (looked up once per server and run). Without
// one (an anonymous share) paths on it are deleted through the mount.
bool has_stored_webdav_login(const WebDavMount& volume, WebDavCredentialCache& cache);

// Sends DELETE for the path (a folder's URL ends in "/"); 200, 202, 204 and 404 are success.
// Fails with "cancelled" when the flag is set, and with the server's or curl's refusal.
std::optional<WebDavDeleteFailure> remove_webdav_entry(const std::string& path, const std::vector<WebDavMount>& snapshot,
                                                       WebDavCredentialCache& cache, DeleteProgress& progress);

// Lists each folder once (sorted, duplicates dropped) through its mount, so that the volume
// shows the deletions; errors are ignored.
void refresh_deleted_parent_folders(std::vector<std::string> folders);

}  // namespace tandemix::volumes
