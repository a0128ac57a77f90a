#pragma once
// Checks of server addresses that the mounts share: a server-side path that is safe to hand on,
// IP address literals, and the rule that insecure protocols reach only the local network.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix::remote {

// An IPv4 or IPv6 address, in network byte order (IPv4 in the first four bytes).
struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};
};

// True when the text holds a character below U+0020 or from U+007F to U+009F.
bool has_control_character(std::string_view text);

// True when the text has at most 1024 bytes, no control character (below U+0020, U+007F to
// U+009F) and no segment between "/" that is exactly "..". An empty text passes.
bool is_safe_remote_path(std::string_view text);

// The address a text spells: dotted IPv4, or IPv6 in its textual forms (no brackets, no zone).
std::optional<IpAddress> parse_ip_address(std::string_view text);

// The address when there is one; else fails with own message "err.network.localIpOnly".
Result<IpAddress> require_ip_literal(const std::optional<IpAddress>& address);

// True for 10/8, 127/8, 169.254/16, 172.16/12, 192.168/16, ::1, fe80::/10 and fc00::/7;
// false for everything else, IPv4 written as IPv6 (::ffff:a.b.c.d) included.
bool is_private_ip(const IpAddress& address);

}  // namespace tandemix::remote
