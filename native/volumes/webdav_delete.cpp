/*
 * Deletes entries of a mounted WebDAV volume by asking its server directly through curl.
 * remove_webdav_entry finds the volume, builds the URL, takes the login from the run's cache and
 * judges the answer by both curl's exit code and the HTTP status. The cache is shared with
 * has_stored_webdav_login, so either call may fill it for the other. Listing the parent folders
 * again is a separate step for the caller.
 */
#include "volumes/webdav_delete.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/error_text.h"
#include "core/file_functions.h"
#include "core/path_text.h"
#include "core/path_components.h"
#include "volumes/webdav_curl.h"
#include "volumes/webdav_text.h"
#include "platform/folder_reader.h"

namespace tandemix::volumes {
namespace {

constexpr const char* kCredentialsMissing =
    "WebDAV-Zugangsdaten konnten nicht aus dem Schlüsselbund des Desktops gelesen werden. Bitte das Laufwerk neu verbinden.";

WebDavDeleteFailure credentials_missing(const std::string& path) {
  return {IoError::own(IoErrorKind::NotFound, path_error_text(path, kCredentialsMissing)), true};
}

WebDavDeleteFailure failure(std::string text) { return {IoError::own(IoErrorKind::Other, std::move(text)), false}; }

std::string delete_config(const std::string& url, const NetworkLogin& login) {
  // The response body is thrown away, so standard output holds just the marker and status.
  // "silent" with "show-error" leaves error messages on standard error, which become the failure
  // text. Quoting is essential: a bare quote in a password would end the value early.
  return "silent\n"
         "show-error\n"
         "request = \"DELETE\"\n"
         "connect-timeout = \"30\"\n"
         "max-time = \"1800\"\n"
         "output = \"/dev/null\"\n"
         "write-out = \"" + std::string(kHttpCodeMarker) + "%{http_code}\"\n"
         "url = \"" + quote_curl_config_value(url) + "\"\n"
         "user = \"" + quote_curl_config_value(login.user) + ":" + quote_curl_config_value(login.password) + "\"\n";
}

// The cached login of the volume's server ("host:port"); none without a host or a login.
const std::optional<NetworkLogin>& cached_login(const WebDavMount& volume, WebDavCredentialCache& cache) {
  // The function returns a reference, so the empty result needs static storage.
  static const std::optional<NetworkLogin> kNone;
  const std::optional<std::string> host = extract_url_host(volume.url);
  if (!host) return kNone;
  const std::string server = *host + ":" + std::to_string(url_effective_port(volume.url));
  auto cached = cache.logins.find(server);
  // A missing login is stored as well, so a server without one is not looked up again. Map entries
  // stay in place when others are added, so returned references remain valid while the cache lives
  // and the entry is kept.
  if (cached == cache.logins.end()) cached = cache.logins.emplace(server, webdav_credentials(volume.url)).first;
  return cached->second;
}

}  // namespace

bool has_stored_webdav_login(const WebDavMount& volume, WebDavCredentialCache& cache) {
  return cached_login(volume, cache).has_value();
}

std::optional<WebDavDeleteFailure> remove_webdav_entry(const std::string& path, const std::vector<WebDavMount>& snapshot,
                                                       WebDavCredentialCache& cache, DeleteProgress& progress) {
  report_delete_path(progress, path);
  const std::optional<WebDavMount> volume = find_webdav_mount(snapshot, path);
  if (!volume) return credentials_missing(path);
  // Refused before any request, since a DELETE for the mount point would address the whole share.
  if (path_equals(path, volume->mount_point)) {
    return failure("Das Stammverzeichnis des WebDAV-Laufwerks kann nicht gelöscht werden");
  }
  const std::optional<std::string> url =
      build_webdav_url(volume->url, volume->mount_point, path, is_folder_no_follow(path));
  if (!url) return credentials_missing(path);
  const std::optional<NetworkLogin>& login = cached_login(*volume, cache);
  if (!login) return credentials_missing(path);
  // Last look at the flag before the request goes out; from here on the flag is passed to the curl
  // run.
  if (progress.cancelled()) return WebDavDeleteFailure{IoError::own(IoErrorKind::Interrupted, "cancelled"), false};
  Result<CurlRun> run = run_curl_config(delete_config(*url, *login), progress.cancel);
  if (!run) return WebDavDeleteFailure{run.error(), false};
  const uint16_t status = parse_http_status_marker(run.value().out);
  // Both conditions count: curl exits with 0 even for a refusal such as 403, because the
  // configuration does not ask it to fail on HTTP errors. 404 passes because the entry is already
  // gone.
  if (run.value().succeeded() && (status == 200 || status == 202 || status == 204 || status == 404)) {
    return std::nullopt;
  }
  // The password is masked before curl's message can reach the error text.
  const std::string said(trim_ascii_space(mask_secret(lossy_text(run.value().err), login->password)));
  if (!said.empty()) return failure("WebDAV-Löschen fehlgeschlagen: " + said);
  return failure("WebDAV-Löschen wurde mit HTTP " + std::to_string(status) + " abgelehnt");
}

void refresh_deleted_parent_folders(std::vector<std::string> folders) {
  // unique removes only neighbours, so equal paths must first be sorted next to each other.
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    return path_components(a) < path_components(b);
  });
  folders.erase(std::unique(folders.begin(), folders.end(),
                            [](const std::string& a, const std::string& b) { return path_equals(a, b); }),
                folders.end());
  for (const std::string& folder : folders) {
    // A path with a NUL byte would be cut short in a system call and could name another folder.
    if (has_nul_byte(folder)) continue;
    (void)read_folder(folder);
  }
}

}  // namespace tandemix::volumes
