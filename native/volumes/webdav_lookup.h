#pragma once
// Reaching the server behind a WebDAV volume that the system mounted: the mount and stored
// credentials for a path, the server URL of a path, and the PROPFIND request.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cancel_flag.h"
#include "platform/io_error.h"
#include "platform/network_passwords.h"

namespace tandemix::volumes {

// One WebDAV volume that the system mounted.
struct WebDavMount {
  std::string url;          // the mount source as the table shows it, http:// or https://
  std::string mount_point;
};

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

// What a depth-0 PROPFIND says about one resource: found with its size and times, or not found.
struct WebDavStat {
  bool found = false;
  uint64_t size = 0;
  std::optional<int64_t> modified;  // Unix seconds
  std::optional<int64_t> created;
};

// The mounted WebDAV volumes: mount-table entries of type "webdav" whose source is an http(s)
// URL. Empty when the table cannot be read.
std::vector<WebDavMount> read_webdav_mounts();

// The WebDAV volumes in the text the macOS mount program prints ("<url> on <point> (webdav, …)",
// the mount point ending at the last " ("); kept for recorded output.
std::vector<WebDavMount> parse_webdav_mount_output(std::string_view output);

// The mount whose mount point holds the path (components compared), the longest one in bytes;
// on a tie the first in order.
std::optional<WebDavMount> find_webdav_mount(const std::vector<WebDavMount>& mounts, std::string_view path);

// The host of a URL: after "://", before the first "/", after the last "@", before the first
// ":". None without "://" or for an empty host.
std::optional<std::string> extract_url_host(std::string_view url);

// The URL's port: the one it names, else 443 for https and 80 for anything else.
long url_effective_port(std::string_view url);

// The login stored for the server of a mount URL; none without a host, without a stored login,
// or for a user name holding ":" (curl's user option could not carry it).
std::optional<NetworkLogin> webdav_credentials(std::string_view mount_url);

// The WebDAV volume holding the path with the credentials stored for its server; none when no
// such volume is mounted or no credentials are stored.
std::optional<WebDavTarget> resolve_webdav_target(const std::string& path);

// The server URL of a path below the volume: the mount URL without trailing "/", then each
// component percent-encoded (all but A-Z a-z 0-9 - . _ ~), "/" appended for a folder. None for
// the mount point itself, a path not below it, a component that is not UTF-8, or a ".."
// component (the server would resolve it above the volume).
std::optional<std::string> build_webdav_url(const std::string& mount_url, const std::string& mount_point,
                                            const std::string& path, bool is_folder);

// Sends one PROPFIND of the given depth; every HTTP status is handed back to the caller. A
// failed request: "WebDAV-Serverabfrage fehlgeschlagen: <curl's message>", or "… (HTTP n)".
Result<PropfindAnswer> send_webdav_propfind(const std::string& url, const std::string& user,
                                            const std::string& password, uint8_t depth,
                                            const CancelFlag& cancel);

// A depth-0 PROPFIND of one resource: 207 with a size is found, 404 not found, anything else an
// error ("WebDAV-Serverabfrage fehlgeschlagen (HTTP n)"; 207 without a size: "WebDAV-Server hat
// keine Dateigröße bestätigt"; 207 with a body that is no multistatus: the reader's error).
Result<WebDavStat> stat_webdav_resource(const std::string& url, const std::string& user,
                                        const std::string& password, const CancelFlag& cancel);

}  // namespace tandemix::volumes
