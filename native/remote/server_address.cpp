/*
 * Parses and classifies IP addresses and screens path text. An address goes from text through
 * parse_ip_address into an optional, which require_ip_literal turns into a value or an error and
 * is_private_ip sorts by range. The path check runs the control character scan before it looks at
 * segments. The functions share no state.
 */
#include "remote/server_address.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace tandemix::remote {

bool has_control_character(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool is_safe_remote_path(std::string_view text) {
  if (text.size() > 1024 || has_control_character(text)) return false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  const std::string s(text);
  if (s.find('\0') != std::string::npos) return std::nullopt;
  IpAddress address;
  if (inet_pton(AF_INET, s.c_str(), address.bytes.data()) == 1) return address;
  address.v6 = true;
  if (inet_pton(AF_INET6, s.c_str(), address.bytes.data()) == 1) return address;
  return std::nullopt;
}

Result<IpAddress> require_ip_literal(const std::optional<IpAddress>& address) {
  if (!address) return IoError::own(IoErrorKind::InvalidInput, "err.network.localIpOnly");
  return *address;
}

bool is_private_ip(const IpAddress& a) {
  const auto& b = a.bytes;
  if (!a.v6) {
    // The mask 0xF0 admits 172.16 to 172.31: 31 & 0xF0 is 16, but 32 & 0xF0 is 32.
    return b[0] == 10 || b[0] == 127 || (b[0] == 169 && b[1] == 254) ||
           (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168);
  }
  static constexpr std::array<std::uint8_t, 16> kLoopback = {0, 0, 0, 0, 0, 0, 0, 0,
                                                             0, 0, 0, 0, 0, 0, 0, 1};
  // Under the mask 0xC0, fe80 gives 0x80 and matches while fec0 gives 0xC0 and does not.
  return b == kLoopback || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) || (b[0] & 0xFE) == 0xFC;
}

}  // namespace tandemix::remote
