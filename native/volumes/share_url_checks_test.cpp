/*
 * Feeds a table of share addresses through check_share_url and compares the accepted text, or else
 * the error text, with one expected string per row. Each row also carries the flag handed over as
 * the second argument, so the same address can stand once as refused and once as accepted. The
 * rows are independent, and the loop carries no state from one to the next.
 */
#include "volumes/share_url_checks.h"

#include <gtest/gtest.h>

namespace tandemix::volumes {
namespace {

// Each case names the first check that refuses it, or "" and the text that would be mounted.
TEST(ShareUrlChecks, RefuseInTheirOrder) {
  const struct {
    const char* url;
    bool confirmed;
    const char* answer;
  } cases[] = {
      {"  afp://192.168.1.20/vol \t", true, "afp://192.168.1.20/vol"},
      {"afp://192.168.1.20/vol", false, "err.network.insecureConfirm"},
      {"afp://nas.local/vol", true, "err.network.localIpOnly"},
      {"http://[fe80::1]", true, "http://[fe80::1]/"},
      {"http://[FE80::1]/dav", true, "http://[fe80::1]/dav"},
      {"http://203.0.113.5/", true, "err.network.localIpOnly"},
      {"http://[2001:db8::1]/", true, "err.network.localIpOnly"},
      {"smb://user@server/daten", false, "err.network.credentials"},
      {"smb://user:pw@server/daten", false, "err.network.credentials"},
      {"smb://:pw@server/daten", false, "err.network.credentials"},
      {"smb://server/daten?x", false, "err.network.invalidUrl"},
      {"smb://server/daten?", false, "err.network.invalidUrl"},
      {"smb://server/daten#", false, "err.network.invalidUrl"},
      {"webdav://server/x", true, "err.network.scheme"},
      {"sftp://host", true, "err.network.scheme"},
      {"file:///etc", true, "err.network.scheme"},
      {"cifs://10.0.0.2/share", false, "err.network.insecureConfirm"},
      {"cifs://10.0.0.2/share", true, "cifs://10.0.0.2/share"},
      {"smb://h/a\tb", true, "err.network.badchars"},
      {"smb://h/a\x7f", true, "err.network.badchars"},
      {"smb://h/a\xc2\x85" "b", true, "err.network.badchars"},
      {"smb://h/a\xc2\x85", true, "smb://h/a"},  // U+0085 is white space: trimmed
      {"   ", true, "err.network.badchars"},
      {"", true, "err.network.badchars"},
      {"smb:share", true, "err.network.invalidUrl"},
      {"smb:///share", true, "err.network.invalidUrl"},
      {"no scheme", true, "err.network.invalidUrl"},
      {"https://exa mple.com/", true, "err.network.invalidUrl"},
      {"smb://Server/My Share", false, "smb://Server/My%20Share"},
      {"https://Example.COM", false, "https://example.com/"},
      {"https://h/a\"b", false, "https://h/a%22b"},
      {"nfs://10.0.0.2/export", true, "nfs://10.0.0.2/export"},
      {"ftp://127.0.0.1:2121/", true, "ftp://127.0.0.1:2121/"},
      {"ftps://127.0.0.1/", false, "err.network.insecureConfirm"},
      {"https://203.0.113.5/", false, "https://203.0.113.5/"},
      {"http://0x7f.1/", true, "http://127.0.0.1/"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since all rows share one EXPECT_EQ.
    SCOPED_TRACE(c.url);
    const auto checked = check_share_url(c.url, c.confirmed);
    // The value is read after ok() has held and the error otherwise, so neither is asked for when
    // absent.
    EXPECT_EQ(checked.ok() ? checked.value().text : checked.error().text(), c.answer);
  }
}

}  // namespace
}  // namespace tandemix::volumes
