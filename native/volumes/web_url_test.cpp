/*
 * Compares the URL parser and serialiser with node's URL class. One node process receives the
 * whole input list as JSON and answers with an array in the same order, so results are matched by
 * index. A second test looks at single components, such as an empty query, without needing node.
 */
#include "volumes/web_url.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/child_process.h"

namespace tandemix::volumes {
namespace {

// Addresses as users type them for shares: case, blanks, brackets, dots, encodings, ports and
// the shapes the standard refuses. node's URL is the reference for each.
const std::vector<std::string> kInputs = {
    "smb://Server/My Share",
    "HTTP://Example.COM",
    "http://[FE80::1]",
    "http://[fe80:0:0:0:0:0:0:1]:8080/a",
    "http://[::ffff:192.168.1.1]/",
    "http://[1:0:0:2:0:0:0:3]/",
    "http://[0:0:1:0:0:1:0:0]/",
    "http://[::1.2.3.4]/",
    "http://[::1.2.3]/",
    "http://[1::2::3]/",
    "smb://[fe80::1]/share",
    "smb://h/x \"quoted\"",
    "smb://h/x?",
    "smb://h/x#",
    "smb://h/x?a=b c#frag ment",
    "https://h/x?it's#`",
    "http://a/b^c{d}`e|f",
    "  \t http://192.168.1.20/\n",
    "http://0x7f.1/",
    "http://127.1/",
    "http://0300.0250.1.1/",
    "http://256.1.1.1/",
    "http://1.2.3.4.5/",
    "http://1.2.3.09/",
    "http://999999999999/",
    "http://ex%41mple.com/",
    "http://exa mple.com/",
    "http://exa%20mple.com/",
    "http://h:80/",
    "https://h:443",
    "ftp://h:21/x",
    "ftps://h:21/x",
    "http://h:65535/",
    "http://h:65536/",
    "http://h:00080/",
    "http://h:8a/",
    "http://h:/",
    "smb://h:/",
    "smb://user@h/daten",
    "smb://user:pass@h/daten",
    "smb://user:pa:ss@h/",
    "smb://a@b@h/",
    "smb://@h/",
    "http://user@/x",
    "http:///x",
    "http:\\\\h\\a\\b",
    "smb:\\\\h\\a",
    "smb:///x",
    "smb:x",
    "smb:/x/y",
    "smb://h/a/./b/../c/%2e%2E/d",
    "http://h/a/..",
    "http://h/a/.",
    "smb://h/Ä ö",
    "smb://Hö/x",
    "http://hö/x",
    "https://Bücher.EXAMPLE/dav",
    "https://%C3%84%C3%96%C3%9C.de/",
    "https://faß.de/",
    "https://日本。jp/",
    "https://ⓐ.com/",
    "https://h%FF/",
    "smb://h<x/",
    "smb://h%zz/",
    "afp://10.0.0.2/vol",
    "nfs://10.0.0.2/export/a",
    "webdav://server/x",
    "1http://h/",
    "http//h",
    "",
    "::",
    "sftp://host",
    "smb://h/x%2Fy%zz",
};

// Runs node on the inputs; each answer is the href, or null where node's URL throws.
std::optional<nlohmann::json> node_answers() {
  // Without an executable node at this path there is no reference; the caller's assertion then
  // fails the test rather than skipping it.
  if (::access("/usr/bin/node", X_OK) != 0) return std::nullopt;
  ChildRequest request;
  request.program = "/usr/bin/node";
  // The script collects its input until the end before parsing, because the JSON may arrive in
  // several chunks. The try block sits inside the map, so one refused URL yields null and the
  // others still get their answer.
  request.args = {"-e",
                  "let s='';process.stdin.on('data',d=>s+=d).on('end',()=>{"
                  "console.log(JSON.stringify(JSON.parse(s).map(t=>{"
                  "try{return new URL(t).href}catch(e){return null}})))})"};
  // JSON carries tabs, quotes and line feeds in the inputs unharmed. dump() throws on invalid
  // UTF-8, so a new entry with a bad byte must spell it as an escape, as "h%FF" does.
  request.input = nlohmann::json(kInputs).dump();
  request.timeout = std::chrono::seconds(30);
  auto outcome = run_child(std::move(request));
  // A start failure, a timeout or a failing script must not reach the JSON parser, which would
  // throw on incomplete output.
  if (!outcome || !outcome.value().succeeded()) return std::nullopt;
  return nlohmann::json::parse(outcome.value().out);
}

TEST(WebUrl, SerialisesAsNodeDoes) {
  const auto answers = node_answers();
  ASSERT_TRUE(answers) << "node is needed as the reference";
  // The loop indexes both lists together, so a shorter answer has to stop the test here.
  ASSERT_EQ(answers->size(), kInputs.size());
  for (std::size_t i = 0; i < kInputs.size(); ++i) {
    SCOPED_TRACE(kInputs[i]);
    const auto url = parse_web_url(kInputs[i]);
    const auto& expected = (*answers)[i];
    if (expected.is_null()) {
      // The streamed text is evaluated only when the expectation fails, that is, when `url` holds
      // a value, so the dereference is valid.
      EXPECT_FALSE(url) << serialize_web_url(*url);
    } else {
      // ASSERT leaves the test at this point, which keeps the next line from dereferencing an
      // empty optional.
      ASSERT_TRUE(url);
      EXPECT_EQ(serialize_web_url(*url), expected.get<std::string>());
    }
  }
}

// What the share checks read from a parsed URL besides its text.
TEST(WebUrl, KeepsTheComponentsTheChecksRead) {
  // The first three rows differ only in the end of the text: a bare "?" or "#" must leave a
  // component that is present but empty, distinct from one that is absent.
  const struct {
    const char* input;
    const char* host;
    const char* user;
    const char* password;
    bool query;
    bool fragment;
  } cases[] = {
      {"smb://h/x?", "h", "", "", true, false},
      {"smb://h/x#", "h", "", "", false, true},
      {"smb://h/x", "h", "", "", false, false},
      {"smb://u:@h/x", "h", "u", "", false, false},
      {"smb://:p@h/x", "h", "", "p", false, false},
      {"http://[FE80::1]", "[fe80::1]", "", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto url = parse_web_url(c.input);
    ASSERT_TRUE(url);
    // The host is optional in itself, so it needs its own check before it is read.
    ASSERT_TRUE(url->host);
    EXPECT_EQ(*url->host, c.host);
    EXPECT_EQ(url->username, c.user);
    EXPECT_EQ(url->password, c.password);
    EXPECT_EQ(url->query.has_value(), c.query);
    EXPECT_EQ(url->fragment.has_value(), c.fragment);
  }
  // Without "//" there is no host at all, which callers can tell apart from an empty one.
  EXPECT_FALSE(parse_web_url("smb:x")->host);
  EXPECT_EQ(parse_web_url("file:///etc")->scheme, "file");
}

}  // namespace
}  // namespace tandemix::volumes
