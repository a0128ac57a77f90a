/*
 * Runs check_update_address over a table of addresses, each under the strict policy and again with
 * loopback http allowed, so that every row shows both answers side by side.
 */
#include "webview/updater_fetch.h"

#include <gtest/gtest.h>

namespace tandemix::webview {
namespace {

TEST(UpdateAddressTest, AllowsHttpsAndLoopbackHttpOnlyWhenTestsAskForIt) {
  struct Case {
    const char* url;
    bool strict;    // the running program's rule
    bool loopback;  // with the test-only loopback option
  } cases[] = {
      {"https://releases.example.org/tandemix/latest.json", true, true},
      {"HTTPS://releases.example.org/latest.json", true, true},
      {"http://127.0.0.1:8080/latest.json", false, true},
      {"http://localhost:8080/latest.json", false, false},
      {"http://127.0.0.2/latest.json", false, false},
      {"http://127.0.0.1.example.org/latest.json", false, false},
      {"http://releases.example.org/latest.json", false, false},
      {"ftp://127.0.0.1/latest.json", false, false},
      {"file:///etc/passwd", false, false},
      {"not an address", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_update_address(c.url, FetchPolicy{false, 0, {}}).ok(), c.strict) << c.url;
    EXPECT_EQ(check_update_address(c.url, FetchPolicy{true, 0, {}}).ok(), c.loopback) << c.url;
  }
}

}  // namespace
}  // namespace tandemix::webview
