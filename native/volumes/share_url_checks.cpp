/*
 * Turns typed text into a CheckedShareUrl or the key of the first check that fails. The checks run
 * from the text to the parsed parts and end with the insecure protocols, so a later check can rely
 * on the earlier ones.
 */
#include "volumes/share_url_checks.h"

#include <array>

#include "platform/text.h"
#include "volumes/address_checks.h"

namespace tandemix::volumes {
namespace {

IoError refused(const char* key) { return IoError::own(IoErrorKind::InvalidInput, key); }

}  // namespace

bool is_insecure_share_scheme(std::string_view scheme) {
  // Compared exactly, so the scheme must be in lower case. "cifs" is listed but "smb" is not.
  static constexpr std::array<std::string_view, 6> kInsecure = {"http", "ftp", "ftps", "afp", "nfs", "cifs"};
  for (auto s : kInsecure) {
    if (s == scheme) return true;
  }
  return false;
}

Result<CheckedShareUrl> check_share_url(std::string_view text, bool allow_insecure_local) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || has_control_character(trimmed)) return refused("err.network.badchars");
  std::optional<WebUrl> url = parse_web_url(trimmed);
  if (!url) return refused("err.network.invalidUrl");
  const bool insecure = is_insecure_share_scheme(url->scheme);
  if (!insecure && url->scheme != "smb" && url->scheme != "https") return refused("err.network.scheme");
  if (!url->host || url->host->empty()) return refused("err.network.invalidUrl");
  if (!url->username.empty() || !url->password.empty()) return refused("err.network.credentials");
  if (url->query || url->fragment) return refused("err.network.invalidUrl");
  if (insecure) {
    // Confirmation is asked for before the host is judged, so a public host shows its own error
    // only after the user has agreed.
    if (!allow_insecure_local) return refused("err.network.insecureConfirm");
    if (Result<IpAddress> ip = require_private_ip_host(*url->host); !ip) return ip.error();
  }
  // Serialised first, because the next line moves the URL away.
  std::string serialised = serialize_web_url(*url);
  return CheckedShareUrl{std::move(*url), std::move(serialised)};
}

}  // namespace tandemix::volumes
