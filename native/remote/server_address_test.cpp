/*
 * Runs tables of texts through the path check and the address functions. The address table sends
 * each text through parsing, then the range check if it parsed, then require_ip_literal, so one
 * row covers the whole chain.
 */
#include "remote/server_address.h"

#include <string>

#include <gtest/gtest.h>

namespace tandemix::remote {
namespace {

// The two long texts sit on either side of the 1024 byte limit. The bytes C2 85 spell U+0085;
// neither is below 0x20 or equal to 0x7F, so this row needs the two-byte check.
TEST(ServerAddress, SafeRemotePaths) {
  const struct {
    std::string text;
    bool safe;
  } cases[] = {
      {"", true},
      {"/a/..b", true},
      {"/a/.../b", true},
      {"relative/dir", true},
      {"/Ümlaut ok", true},
      {"/a/../b", false},
      {"..", false},
      {"a/..", false},
      {"/tab\there", false},
      {"/del\x7f", false},
      {"/c1\xc2\x85", false},
      {std::string(1024, 'a'), true},
      {std::string(1025, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_safe_remote_path(c.text), c.safe) << c.text;
}

TEST(ServerAddress, PrivateAddressesAndLiterals) {
  const struct {
    const char* text;
    bool is_ip;
    bool is_private;
  } cases[] = {
      {"10.1.2.3", true, true},         {"127.0.0.1", true, true},
      {"169.254.9.9", true, true},      {"172.16.0.1", true, true},
      {"172.31.255.255", true, true},   {"172.32.0.1", true, false},
      {"192.168.1.1", true, true},      {"8.8.8.8", true, false},
      {"0.0.0.0", true, false},         {"100.64.0.1", true, false},
      {"::1", true, true},              {"fe80::1", true, true},
      {"fd12::1", true, true},          {"fec0::1", true, false},
      {"2001:db8::1", true, false},     {"::ffff:192.168.1.1", true, false},
      {"[::1]", false, false},          {"host.local", false, false},
      {"192.168.1", false, false},      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto ip = parse_ip_address(c.text);
    ASSERT_EQ(ip.has_value(), c.is_ip);
    // A text that does not parse has no address to classify, so is_private goes unused in those
    // rows.
    if (ip) {
      EXPECT_EQ(is_private_ip(*ip), c.is_private);
    }
    // The error must appear exactly when parsing gave nothing, whatever range the address is in.
    const auto required = require_ip_literal(ip);
    EXPECT_EQ(required.ok(), c.is_ip);
    if (!required) {
      EXPECT_EQ(required.error().text(), "err.network.localIpOnly");
    }
  }
}

}  // namespace
}  // namespace tandemix::remote
