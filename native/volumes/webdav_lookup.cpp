#include "volumes/webdav_lookup.h"

namespace tandemix::volumes {

// This system has no WebDAV volumes of its own kind yet (which Linux mounts count as such is
// still open), so no path lies on one and callers take their local route.
std::optional<WebDavTarget> resolve_webdav_target(const std::string& path) { return std::nullopt; }

// Reached only through a resolved target.
std::optional<std::string> build_webdav_url(const std::string& mount_url, const std::string& mount_point,
                                            const std::string& path, bool is_folder) {
  return std::nullopt;
}

Result<PropfindAnswer> send_webdav_propfind(const std::string& url, const std::string& user,
                                            const std::string& password, uint8_t depth,
                                            const CancelFlag& cancel) {
  return IoError::own(IoErrorKind::Other, "WebDAV requests are not available yet");
}

}  // namespace tandemix::volumes
