/*
 * Tests a server description in a fixed order and returns the first failure as an IoError whose
 * text is a message key. Host and user come first, then the paths, then the rules of the protocol;
 * only plain FTP looks at allow_insecure and at the kind of address. The description itself is not
 * changed: trimming and stripping work on views.
 */
#include "remote/remote_spec_checks.h"

#include "platform/text.h"
#include "remote/server_address.h"

namespace tandemix::remote {
namespace {

IoError key(const char* k) { return IoError::own(IoErrorKind::InvalidInput, k); }

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The text without a leading run of "[" and a trailing run of "]".
std::string_view strip_brackets(std::string_view text) {
  while (!text.empty() && text.front() == '[') text.remove_prefix(1);
  while (!text.empty() && text.back() == ']') text.remove_suffix(1);
  return text;
}

}  // namespace

bool validate_host_name(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  const std::string_view bare = strip_brackets(host);
  // A colon is accepted only within an IP address, so "h:22" is parsed as one and refused.
  if (bare.find(':') != std::string_view::npos) return parse_ip_address(bare).has_value();
  size_t start = 0;
  // The <= lets the loop see the empty label after a trailing dot: for "a." start becomes 2, equal
  // to the size, and the label is empty. Labels are cut from host, not bare, so a bracketed name
  // fails on its bracket.
  while (start <= host.size()) {
    size_t end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    const std::string_view label = host.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!ascii_alnum(c) && c != '-') return false;
    }
    start = end + 1;
  }
  return true;
}

bool validate_user_name(std::string_view user) {
  if (user.empty() || user.size() > 128) return false;
  for (char c : user) {
    if (!ascii_alnum(c) && std::string_view("$+-.@_").find(c) == std::string_view::npos) return false;
  }
  return true;
}

Status validate_remote_spec(const RemoteSpec& spec, bool allow_insecure) {
  if (!validate_host_name(spec.host)) return key("err.remote.host");
  if (!validate_user_name(spec.username)) return key("err.remote.username");
  if (!is_safe_remote_path(spec.path)) return key("err.remote.path");
  if (!spec.base_path.empty()) {
    const std::string_view base = trim_white_space(spec.base_path);
    if (!is_safe_remote_path(base) || base.find_first_of("?#\\") != std::string_view::npos ||
        base.find("//") != std::string_view::npos) {
      return key("err.remote.basePath");
    }
  }
  if (spec.protocol == RemoteProtocol::Smb) {
    // A path of " // " shrinks to "//" and then to nothing, so it names no share.
    std::string_view share = trim_white_space(spec.path);
    while (!share.empty() && share.front() == '/') share.remove_prefix(1);
    while (!share.empty() && share.back() == '/') share.remove_suffix(1);
    if (share.empty()) return key("err.remote.shareMissing");
    // An absent port does not compare equal to 0, so only an explicit 0 fails.
    if (spec.port == 0) return key("err.remote.port");
    return ok_status();
  }
  if (spec.port == 0) return key("err.remote.port");
  if (spec.protocol == RemoteProtocol::Ftp) {
    if (!allow_insecure) return key("err.network.insecureConfirm");
    // A host name fails here whatever it would resolve to; only a literal address can be judged as
    // private.
    Result<IpAddress> ip = require_ip_literal(parse_ip_address(strip_brackets(spec.host)));
    if (!ip) return ip.error();
    if (!is_private_ip(ip.value())) return key("err.network.localIpOnly");
  }
  return ok_status();
}

Result<std::string> empty_password_error(const std::optional<std::string>& password) {
  // Only a missing password fails; an empty one is passed on as it is.
  if (!password) return key("err.remote.emptyPassword");
  return *password;
}

Result<int> os_error_to_mount_failed(int result) {
  if (result == -1) return IoError::own(IoErrorKind::Other, "err.remote.mountFailed");
  return result;
}

}  // namespace tandemix::remote
