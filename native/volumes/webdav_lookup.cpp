/*
 * Leads from a local path to the server behind it and asks that server about it through curl.
 * resolve_webdav_target runs the first half: the mount table gives the candidates, the deepest one
 * holding the path wins, and the host and port of its URL find the stored login. build_webdav_url
 * maps the path onto the mount's URL. stat_webdav_resource sends such a URL through
 * send_webdav_propfind and reads the first response of the answer. No state is kept here between
 * calls.
 */
#include "volumes/webdav_lookup.h"

#include "platform/text.h"
#include "core/path_components.h"
#include "volumes/mount_table.h"
#include "volumes/webdav_curl.h"
#include "volumes/webdav_multistatus.h"
#include "volumes/webdav_requests.h"
#include "volumes/webdav_text.h"

namespace tandemix::volumes {
namespace {

bool is_http_url(std::string_view text) { return text.starts_with("http://") || text.starts_with("https://"); }

// Spelled out as ASCII ranges, since isalnum follows the locale. Bytes from 0x80 up match none of
// them, so each byte of a UTF-8 sequence gets its own %XX.
bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The authority of a URL: between the first "://" (and a following one) and the next "/".
std::optional<std::string_view> url_authority(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find("://"));
  return rest.substr(0, rest.find('/'));
}

IoError query_error(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

IoError status_error(uint16_t status) {
  return query_error("WebDAV-Serverabfrage fehlgeschlagen (HTTP " + std::to_string(status) + ")");
}

}  // namespace

std::vector<WebDavMount> read_webdav_mounts() {
  std::vector<WebDavMount> mounts;
  for (const auto& [point, entry] : read_mount_sources()) {
    const std::string url(trim_ascii_space(entry.device));
    if (entry.fs_type == "webdav" && is_http_url(url)) mounts.push_back(WebDavMount{url, point});
  }
  return mounts;
}

std::vector<WebDavMount> parse_webdav_mount_output(std::string_view output) {
  std::vector<WebDavMount> mounts;
  std::size_t pos = 0;
  while (pos < output.size()) {
    std::size_t end = output.find('\n', pos);
    // The last line may lack its newline; pos then becomes size + 1, which ends the loop.
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t on = line.find(" on ");
    if (on == std::string_view::npos) continue;
    const std::string_view device = trim_ascii_space(line.substr(0, on));
    const std::string_view rest = line.substr(on + 4);
    // Searched from the right because a mount point may hold " (" itself: "/Volumes/Share (2)
    // (webdav, nodev)" splits into "/Volumes/Share (2)" and "webdav, nodev)".
    const std::size_t paren = rest.rfind(" (");
    if (paren == std::string_view::npos) continue;
    const std::string_view options = rest.substr(paren + 2);
    // The type is the first option. If it is the only one there is no comma and the text is
    // "webdav)", so closing brackets are stripped afterwards.
    std::string_view type = trim_ascii_space(options.substr(0, options.find(',')));
    while (!type.empty() && type.back() == ')') type.remove_suffix(1);
    if (type == "webdav" && is_http_url(device)) {
      mounts.push_back(WebDavMount{std::string(device), std::string(rest.substr(0, paren))});
    }
  }
  return mounts;
}

std::optional<WebDavMount> find_webdav_mount(const std::vector<WebDavMount>& mounts, std::string_view path) {
  const WebDavMount* best = nullptr;
  for (const WebDavMount& mount : mounts) {
    if (!path_starts_with(path, mount.mount_point)) continue;
    // For "/Volumes/dav/sub/x" the 16 bytes of "/Volumes/dav/sub" beat the 12 of "/Volumes/dav".
    // best points into the caller's vector, so the result is a copy.
    if (!best || mount.mount_point.size() > best->mount_point.size()) best = &mount;
  }
  if (!best) return std::nullopt;
  return *best;
}

std::optional<std::string> extract_url_host(std::string_view url) {
  const auto authority = url_authority(url);
  if (!authority) return std::nullopt;
  std::string_view host = *authority;
  // The user part goes first, otherwise the colon in "user:pw@server" would end the host at
  // "user".
  const std::size_t at = host.rfind('@');
  if (at != std::string_view::npos) host.remove_prefix(at + 1);
  host = host.substr(0, host.find(':'));
  if (host.empty()) return std::nullopt;
  return std::string(host);
}

long url_effective_port(std::string_view url) {
  const long fallback = url.starts_with("https://") ? 443 : 80;
  const auto authority = url_authority(url);
  if (!authority) return fallback;
  std::string_view host_port = *authority;
  const std::size_t at = host_port.rfind('@');
  if (at != std::string_view::npos) host_port.remove_prefix(at + 1);
  const std::size_t colon = host_port.find(':');
  if (colon == std::string_view::npos) return fallback;
  const std::string_view digits = host_port.substr(colon + 1);
  // At most five digits keep the sum at 99999 or below, so it cannot overflow before the range
  // check at the end. "0", "65536" and "80x" all give the scheme's default.
  if (digits.empty() || digits.size() > 5) return fallback;
  long port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return fallback;
    port = port * 10 + (c - '0');
  }
  return port > 0 && port <= 65535 ? port : fallback;
}

std::optional<NetworkLogin> webdav_credentials(std::string_view mount_url) {
  const auto host = extract_url_host(mount_url);
  if (!host) return std::nullopt;
  auto login = read_internet_password(*host, url_effective_port(mount_url));
  if (!login || login->user.find(':') != std::string::npos) return std::nullopt;
  return login;
}

std::optional<WebDavTarget> resolve_webdav_target(const std::string& path) {
  // An empty result does not tell the caller which step failed, the search for a mount or the one
  // for a login.
  const auto mount = find_webdav_mount(read_webdav_mounts(), path);
  if (!mount) return std::nullopt;
  const auto login = webdav_credentials(mount->url);
  if (!login) return std::nullopt;
  return WebDavTarget{mount->url, mount->mount_point, login->user, login->password};
}

std::optional<std::string> build_webdav_url(const std::string& mount_url, const std::string& mount_point,
                                            const std::string& path, bool is_folder) {
  // Has to come first, because the loop drops the mount point's components by count alone:
  // "/Volumes/dav2/x" would otherwise become "/x" below the wrong mount URL.
  if (!path_starts_with(path, mount_point)) return std::nullopt;
  const auto parts = path_components(path);
  const std::size_t skip = path_components(mount_point).size();
  std::string url = mount_url;
  while (!url.empty() && url.back() == '/') url.pop_back();
  const std::size_t base_size = url.size();
  for (std::size_t i = skip; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part.empty() || part == "/") continue;
    if (part == ".." || !is_valid_utf8(part)) return std::nullopt;
    url += '/';
    for (const char c : part) {
      // char may be signed, and a negative value would give a negative index into kHex. The bytes
      // C3 A4 of "ä" give the indexes 12, 3, 10, 4 and so "%C3%A4".
      const auto b = static_cast<unsigned char>(c);
      if (is_unreserved(b)) {
        url += c;
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        url += '%';
        url += kHex[b >> 4];
        url += kHex[b & 0xF];
      }
    }
  }
  // No component was added, so the path is the volume's root. Returning the bare mount URL would
  // aim the caller's request at the whole share.
  if (url.size() <= base_size) return std::nullopt;
  if (is_folder) url += '/';
  return url;
}

Result<PropfindAnswer> send_webdav_propfind(const std::string& url, const std::string& user,
                                            const std::string& password, uint8_t depth,
                                            const CancelFlag& cancel) {
  auto run = run_curl_config(propfind_config(url, user, password, depth, propfind_stall_seconds()), cancel);
  if (!run.ok()) return run.error();
  CurlRun& ended = run.value();
  // The PROPFIND config does not set curl's fail option, so an answer of 401 or 404 also counts as
  // success and goes back with its status. The code below handles requests that failed in curl
  // itself.
  if (ended.succeeded()) {
    // Read the status before ended.out is moved into the answer.
    const uint16_t status = parse_http_status_marker(ended.out);
    return PropfindAnswer{std::move(ended.out), status};
  }
  const std::string message(trim_ascii_space(lossy_utf8(ended.err)));
  if (!message.empty()) return query_error("WebDAV-Serverabfrage fehlgeschlagen: " + message);
  return status_error(parse_http_status_marker(ended.out));
}

Result<WebDavStat> stat_webdav_resource(const std::string& url, const std::string& user,
                                        const std::string& password, const CancelFlag& cancel) {
  auto answer = send_webdav_propfind(url, user, password, 0, cancel);
  if (!answer.ok()) return answer.error();
  const uint16_t status = answer.value().status;
  if (status == 404) return WebDavStat{};
  if (status != 207) return status_error(status);
  const std::string output = lossy_utf8(answer.value().output);
  // Cut at the last marker, since the server's body may contain the same text earlier. body is a
  // view into output, which therefore has to outlive the parsing.
  const std::string_view body = std::string_view(output).substr(0, output.rfind(kHttpCodeMarker));
  auto responses = read_multistatus(body);
  if (!responses.ok()) return responses.error();
  // Depth 0 asks about the resource alone, so its data is in the first response. A missing size is
  // an error and not 0, or an unknown size would pass for an empty file.
  if (responses.value().empty() || !responses.value().front().size) {
    return query_error("WebDAV-Server hat keine Dateigröße bestätigt");
  }
  const PropfindResponse& resource = responses.value().front();
  return WebDavStat{true, *resource.size, resource.modified, resource.created};
}

}  // namespace tandemix::volumes
