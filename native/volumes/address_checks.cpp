/*
 * Reads a host text as an IP address, ignoring outer brackets, and refuses addresses that are not
 * private.
 */
#include "volumes/address_checks.h"

namespace tandemix::volumes {

std::optional<IpAddress> host_ip_literal(std::string_view host) {
  while (!host.empty() && host.front() == '[') host.remove_prefix(1);
  while (!host.empty() && host.back() == ']') host.remove_suffix(1);
  // Only the ends are trimmed: "fe80::1]x" keeps its bracket and does not parse.
  return parse_ip_address(host);
}

Result<IpAddress> require_private_ip_host(std::string_view host) {
  Result<IpAddress> ip = require_ip_literal(host_ip_literal(host));
  if (!ip) return ip;
  if (!is_private_ip(ip.value())) {
    return IoError::own(IoErrorKind::InvalidInput, "err.network.localIpOnly");
  }
  return ip;
}

}  // namespace tandemix::volumes
