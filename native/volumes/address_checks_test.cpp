#include "volumes/address_checks.h"

#include <string>

#include <gtest/gtest.h>

namespace tandemix::volumes {
namespace {

// The host as a URL or a mount request carries it: brackets around IPv6, host names, junk.
TEST(AddressChecks, HostsPassTheLocalRuleOnlyAsPrivateLiterals) {
  const struct {
    const char* host;
    bool literal;
    bool passes;
  } cases[] = {
      {"192.168.1.20", true, true},
      {"[fe80::1]", true, true},
      {"fe80::1", true, true},
      {"[[::1]]", true, true},
      {"[192.168.1.20]", true, true},
      {"[fd12::1]", true, true},
      {"203.0.113.5", true, false},
      {"[2001:db8::1]", true, false},
      {"[::ffff:192.168.1.1]", true, false},
      {"172.32.0.1", true, false},
      {"nas.local", false, false},
      {"[fe80::1%eth0]", false, false},
      {"192.168.1.20:445", false, false},
      {"fe80::1]x", false, false},
      {"[]", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(host_ip_literal(c.host).has_value(), c.literal);
    const auto checked = require_private_ip_host(c.host);
    EXPECT_EQ(checked.ok(), c.passes);
    if (!checked) {
      EXPECT_EQ(checked.error().text(), "err.network.localIpOnly");
    }
  }
}

// The shared checks answer the same through this room's names (the cases the remote drives do
// not already hold).
TEST(AddressChecks, SharedChecksKeepTheirEdges) {
  EXPECT_TRUE(is_safe_remote_path("/a/..b"));
  EXPECT_TRUE(is_safe_remote_path("/a/.../b"));
  EXPECT_FALSE(is_safe_remote_path("/a/../b"));
  EXPECT_FALSE(is_safe_remote_path("/a/.."));
  EXPECT_FALSE(is_safe_remote_path(std::string(1025, 'a')));
  EXPECT_FALSE(is_safe_remote_path(std::string("/nul\0x", 6)));
  const auto ip = parse_ip_address("172.31.255.255");
  ASSERT_TRUE(ip);
  EXPECT_TRUE(is_private_ip(*ip));
  EXPECT_FALSE(require_ip_literal(std::nullopt).ok());
}

}  // namespace
}  // namespace tandemix::volumes
