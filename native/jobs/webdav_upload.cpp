#include "jobs/webdav_upload.h"

#include <sys/stat.h>

#include "core/file_functions.h"
#include "core/path_text.h"
#include "jobs/copy_errors.h"
#include "jobs/file_copy.h"
#include "platform/text.h"
#include "volumes/webdav_curl.h"
#include "volumes/webdav_requests.h"
#include "volumes/webdav_text.h"

namespace tandemix {
namespace {

using volumes::CurlRun;

const std::optional<NetworkLogin>& login_for(const volumes::WebDavMount& mount, WebDavLogins& logins) {
  auto it = logins.find(mount.url);
  if (it == logins.end()) it = logins.emplace(mount.url, volumes::webdav_credentials(mount.url)).first;
  return it->second;
}

// Whether the server holds nothing at `url`. The mounted view cannot tell: davfs2 and GVfs cache
// listings. Only a 404 says so; MKCOL's 201 does not (rclone answers it for existing folders).
Result<bool> name_is_free(const std::string& url, const NetworkLogin& login, const CancelFlag& cancel) {
  auto held = volumes::send_webdav_propfind(url, login.user, login.password, 0, cancel);
  if (!held.ok()) return held.error();
  return held.value().status == 404;
}

std::string trimmed_error(const CurlRun& run) {
  return std::string(volumes::trim_ascii_space(lossy_utf8(run.err)));
}

bool status_in(uint16_t status, std::initializer_list<uint16_t> accepted) {
  for (const uint16_t s : accepted) {
    if (s == status) return true;
  }
  return false;
}

// The error of a request that curl or the server refused.
IoError refused(const CurlRun& run, uint16_t status) {
  const std::string message = trimmed_error(run);
  if (!message.empty()) return IoError::own(IoErrorKind::Other, "WebDAV-Upload fehlgeschlagen: " + message);
  return IoError::own(IoErrorKind::Other, "WebDAV-Upload wurde mit HTTP " + std::to_string(status) + " abgelehnt");
}

// Removes what a failed upload left; its own bound lets it end in a cancelled run too.
void delete_resource(const std::string& url, const NetworkLogin& login) {
  const CancelFlag never_set;
  (void)volumes::run_curl_config(volumes::cleanup_delete_config(url, login.user, login.password), never_set);
}

// PUT of the file to `url` and the PROPFIND that confirms its size.
Status put_and_confirm(const std::string& src, uint64_t size, const std::string& url, const NetworkLogin& login,
                       const CancelFlag& cancel) {
  auto run = volumes::run_curl_config(volumes::put_config(src, url, login.user, login.password), cancel);
  if (!run.ok()) return run.error();
  const uint16_t status = volumes::parse_http_status_marker(run.value().out);
  if (!run.value().succeeded() || !status_in(status, {200, 201, 204})) return refused(run.value(), status);
  auto stat = volumes::stat_webdav_resource(url, login.user, login.password, cancel);
  if (!stat.ok()) return stat.error();
  if (!stat.value().found) return IoError::own(IoErrorKind::NotFound, "WebDAV-Datei nicht gefunden");
  if (stat.value().size != size) {
    return IoError::own(IoErrorKind::Other, "WebDAV-Upload unvollständig: erwartet " + std::to_string(size) +
                                                " Byte, Server meldet " + std::to_string(stat.value().size) + " Byte");
  }
  return ok_status();
}

// The complete upload at `temp_url` put in place of the file at `url`.
Status move_into_place(const std::string& temp_url, const std::string& url, const NetworkLogin& login,
                       const CancelFlag& cancel) {
  auto run = volumes::run_curl_config(volumes::move_config(temp_url, url, login.user, login.password), cancel);
  if (!run.ok()) return run.error();
  const uint16_t status = volumes::parse_http_status_marker(run.value().out);
  if (run.value().succeeded() && status_in(status, {201, 204})) return ok_status();
  return refused(run.value(), status);
}

}  // namespace

IoError webdav_credentials_error() {
  return IoError::own(IoErrorKind::PermissionDenied,
                      "WebDAV-Zugangsdaten konnten nicht aus dem Schlüsselbund des Desktops gelesen werden. "
                      "Bitte das Laufwerk neu verbinden.");
}

bool webdav_login_stored(const volumes::WebDavMount& mount, WebDavLogins& logins) {
  return login_for(mount, logins).has_value();
}

Result<WebDavFolderOutcome> webdav_mkcol(const volumes::WebDavMount& mount, const std::string& folder,
                                         const CancelFlag& cancel, WebDavLogins& logins) {
  if (!volumes::extract_url_host(mount.url)) return WebDavFolderOutcome::NoServerAccess;
  const auto url = volumes::build_webdav_url(mount.url, mount.mount_point, folder, true);
  if (!url) return WebDavFolderOutcome::NoServerAccess;
  const auto& login = login_for(mount, logins);
  if (!login) return WebDavFolderOutcome::NoServerAccess;
  if (cancel.is_cancelled()) return cancelled_error();
  auto run = volumes::run_curl_config(volumes::mkcol_config(*url, login->user, login->password), cancel);
  if (!run.ok()) return run.error();
  const uint16_t status = volumes::parse_http_status_marker(run.value().out);
  if (run.value().succeeded() && status_in(status, {200, 201, 204, 405})) return WebDavFolderOutcome::Made;
  const std::string message = trimmed_error(run.value());
  if (!message.empty()) {
    return IoError::own(IoErrorKind::Other, "WebDAV-Ordner konnte nicht angelegt werden: " + message);
  }
  return IoError::own(IoErrorKind::Other,
                      "WebDAV-Ordner konnte nicht angelegt werden (HTTP " + std::to_string(status) + ")");
}

Status webdav_upload_file(const std::string& src, const std::string& dst, const volumes::WebDavMount& mount,
                          const CancelFlag& cancel, WebDavLogins& logins) {
  if (!volumes::extract_url_host(mount.url)) return webdav_credentials_error();
  const auto url = volumes::build_webdav_url(mount.url, mount.mount_point, dst, false);
  if (!url) return webdav_credentials_error();
  const auto& login = login_for(mount, logins);
  if (!login) return webdav_credentials_error();
  // curl gets the path as text: one that text cannot carry would make it read another file.
  if (!volumes::survives_curl_quoting(src)) {
    return IoError::own(IoErrorKind::InvalidInput,
                        "WebDAV-Upload fehlgeschlagen: ungültiger Quellpfad " + lossy_utf8(src), src);
  }
  struct stat st {};
  if (stat(src.c_str(), &st) != 0) return IoError::from_errno(errno, src);
  const auto size = static_cast<uint64_t>(st.st_size);
  if (cancel.is_cancelled()) return cancelled_error();

  // A PUT over the file would destroy it when cut off: an existing one is replaced only by a
  // MOVE of the complete upload.
  std::string put_url = *url;
  const bool replacing = exists_no_follow(dst);
  // What a failed upload leaves is removed only when the name is the upload's own: the temporary
  // name, or a final name the server did not hold before.
  bool name_is_own = replacing;
  if (!replacing) {
    auto free = name_is_free(*url, *login, cancel);
    if (!free.ok()) return free.error();
    name_is_own = free.value();
  }
  if (replacing) {
    const auto split = split_last_component(dst);
    if (!split) return webdav_credentials_error();
    const std::string temp = temp_sibling_name(std::string(split->parent), std::string(split->name),
                                               next_temp_sibling_counter());
    const auto temp_url = volumes::build_webdav_url(mount.url, mount.mount_point, temp, false);
    if (!temp_url) return webdav_credentials_error();
    put_url = *temp_url;
  }
  Status uploaded = put_and_confirm(src, size, put_url, *login, cancel);
  if (uploaded.ok() && replacing) uploaded = move_into_place(put_url, *url, *login, cancel);
  if (!uploaded.ok() && name_is_own) delete_resource(put_url, *login);
  return uploaded;
}

}  // namespace tandemix
