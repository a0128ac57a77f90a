#pragma once
// The server-address checks that the network mounts share: a safe server-side path, IP address
// literals, and the rule that insecure protocols reach only private, link-local or loopback
// addresses. The checks themselves live with the remote drives, which use them first; this
// header gives the volumes room its names for them and the host reading both rooms' callers need.

#include <optional>
#include <string_view>

#include "platform/io_error.h"
#include "remote/server_address.h"

namespace tandemix::volumes {

using remote::IpAddress;
using remote::is_private_ip;
using remote::is_safe_remote_path;
using remote::parse_ip_address;
using remote::require_ip_literal;

// The address a host text spells once every "[" at its start and "]" at its end is removed;
// none for a host name or anything else that is not an IPv4 or IPv6 literal.
std::optional<IpAddress> host_ip_literal(std::string_view host);

// The local-address rule for insecure protocols: the host must be an IP literal (brackets
// allowed) that `is_private_ip` accepts; else fails with own message "err.network.localIpOnly".
Result<IpAddress> require_private_ip_host(std::string_view host);

}  // namespace tandemix::volumes
