#pragma once
// URLs as the WHATWG URL standard parses and writes them, for the addresses of network shares:
// absolute URLs only (no base URL). Browsers and node give the same serialisation, so an
// address the page shows and one stored here compare as text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandemix::volumes {

struct WebUrl {
  std::string scheme;                // lower case, without ":"
  std::string username;              // percent-encoded, as serialised
  std::string password;              // percent-encoded, as serialised
  std::optional<std::string> host;   // serialised: name, dotted IPv4, "[v6]", opaque, or ""
  std::optional<std::uint16_t> port; // none also for the scheme's default port
  bool opaque_path = false;          // "mailto:x" style: `path` holds one opaque text
  std::vector<std::string> path;     // segments, percent-encoded
  std::optional<std::string> query;  // without "?"; present (maybe empty) when "?" was given
  std::optional<std::string> fragment;  // without "#"
};

// The URL the text spells, or none where the standard's parser fails. Host names outside ASCII
// are mapped by GLib's IDNA, refused where it fails. A "file:" URL parses to its scheme alone.
std::optional<WebUrl> parse_web_url(std::string_view text);

// The standard's serialisation ("href").
std::string serialize_web_url(const WebUrl& url);

// True for the standard's special schemes: ftp, file, http, https, ws, wss.
bool is_special_scheme(std::string_view scheme);

// The host part of a text as the standard parses it for a special (`special` true) or other
// scheme: the serialised host, or none on failure. Exposed for the address checks and tests.
std::optional<std::string> parse_web_url_host(std::string_view text, bool special);

}  // namespace tandemix::volumes
