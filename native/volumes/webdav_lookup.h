#pragma once
// Reaching the server behind a WebDAV volume that the system mounted: the mount and stored
// credentials for a path, the server URL of a path, and the PROPFIND request.

#include <cstdint>
#include <optional>
#include <string>

#include "core/cancel_flag.h"
#include "platform/io_error.h"

namespace tandemix::volumes {

// Mount and credentials for requests below one WebDAV volume. The password is held in memory
// only and never written into a message.
struct WebDavTarget {
  std::string url;          // the mount source, http:// or https://
  std::string mount_point;
  std::string user;
  std::string password;
};

// The output of one PROPFIND (body, then the status marker line) and the HTTP status (0 if none).
struct PropfindAnswer {
  std::string output;
  uint16_t status = 0;
};

// The marker printed before the HTTP status in a request's output.
inline constexpr const char* kHttpCodeMarker = "__TANDEMIX_HTTP_CODE__:";

// The WebDAV volume holding the path with the credentials stored for its server; none when no
// such volume is mounted or no credentials are stored.
std::optional<WebDavTarget> resolve_webdav_target(const std::string& path);

// The server URL of a path below the volume (percent-encoded, "/" appended for a folder);
// none when the path is not below the mount point or cannot be encoded.
std::optional<std::string> build_webdav_url(const std::string& mount_url, const std::string& mount_point,
                                            const std::string& path, bool is_folder);

// Sends one PROPFIND of the given depth; every HTTP status is handed back to the caller.
Result<PropfindAnswer> send_webdav_propfind(const std::string& url, const std::string& user,
                                            const std::string& password, uint8_t depth,
                                            const CancelFlag& cancel);

}  // namespace tandemix::volumes
