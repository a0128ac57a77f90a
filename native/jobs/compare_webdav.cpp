/*
 * Turns a path under the mount point into its URL and asks the WebDAV server about it with the
 * volume's login, so the answer comes from the server and not from the mounted folder.
 */
#include "jobs/compare_webdav.h"

#include "core/cancel_flag.h"

namespace tandemix {
namespace {

IoError invalid_path() { return IoError::own(IoErrorKind::InvalidInput, "ungültiger WebDAV-Pfad"); }

}  // namespace

Result<bool> check_webdav_folder(const volumes::WebDavTarget& webdav, const std::string& target_path) {
  const auto url = volumes::build_webdav_url(webdav.url, webdav.mount_point, target_path, true);
  if (!url) return invalid_path();
  const CancelFlag never_set;
  auto answer = volumes::send_webdav_propfind(*url, webdav.user, webdav.password, 0, never_set);
  if (!answer.ok()) return answer.error();
  // Just 404 counts as a missing folder, which the walk may then list as a copy. Another status,
  // say 401 or 500, becomes an error, so a refused login is not taken for an absent folder.
  if (answer.value().status == 207) return true;
  if (answer.value().status == 404) return false;
  return IoError::own(IoErrorKind::Other, "WebDAV-Serverabfrage fehlgeschlagen (HTTP " +
                                              std::to_string(answer.value().status) + ")");
}

Result<volumes::WebDavStat> stat_webdav_file(const volumes::WebDavTarget& webdav, const std::string& target_path) {
  const auto url = volumes::build_webdav_url(webdav.url, webdav.mount_point, target_path, false);
  if (!url) return invalid_path();
  const CancelFlag never_set;
  return volumes::stat_webdav_resource(*url, webdav.user, webdav.password, never_set);
}

}  // namespace tandemix
