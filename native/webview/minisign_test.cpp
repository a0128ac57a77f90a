/*
 * Tests minisign parsing and verification on a recorded key and signature, without running any
 * other program. The good pair is first verified as it stands, then fed through variations of line
 * endings and layout that must still be accepted. The last two tests damage keys and signatures in
 * one way per case and compare the exact error text, which shows the stage that refused them.
 */
#include "webview/minisign.h"

#include <gtest/gtest.h>

namespace tandemix::webview {
namespace {

// A real public key and a prehashed signature of "hi\n" made with it.
constexpr const char* kPublicKeyFile =
    "untrusted comment: minisign public key AB97ECF9534912AB\n"
    "RWSrEklT+eyXq5aqQbtMu2hBwj6yGIUyYHVH1XJJBkH9KxwKfFWYujzb\n";
constexpr const char* kSignatureFile =
    "untrusted comment: signature from minisign secret key\n"
    "RUSrEklT+eyXq1RcPkhELL5kJD3ryObr2zUZWthVtZMihyjD6kSdbJGkurRENewLoRRH+97p4ds14i+23pcq689nM1K+s0d5hwg=\n"
    "trusted comment: file:f\n"
    "habTLG1teF45wBsAhpDSw2NrCYABVbSzSJcb3o2taTO1nJSToeukKDDX4YyUTLMABQhhD1QtuulMbj/ylKpxAw==\n";

TEST(MinisignTest, VerifiesARecordedSignatureAndPrintsTheKeyIdLikeMinisign) {
  auto key = parse_minisign_public_key(kPublicKeyFile);
  ASSERT_TRUE(key.ok()) << key.error().text();
  EXPECT_EQ(minisign_key_id_text(key.value().key_id), "AB97ECF9534912AB");
  auto sig = parse_minisign_signature(kSignatureFile);
  ASSERT_TRUE(sig.ok()) << sig.error().text();
  EXPECT_EQ(sig.value().algorithm, "ED");
  EXPECT_EQ(sig.value().trusted_comment, "file:f");
  EXPECT_TRUE(verify_minisign(key.value(), sig.value(), "hi\n").ok());
  // Same key and signature with another message: the verifier must look at the contents, not just
  // at well-formed input.
  EXPECT_FALSE(verify_minisign(key.value(), sig.value(), "hi!").ok());
}

TEST(MinisignTest, WritesKeyIdsWithoutLeadingZeros) {
  // The last byte, 09, is printed first and loses its zero, which leaves 15 digits.
  EXPECT_EQ(minisign_key_id_text({0x14, 0x94, 0x20, 0xFB, 0x43, 0x20, 0x42, 0x09}), "9422043FB209414");
  // The first byte is the lowest, so seven zero bytes come before AB in print and all 14 of their
  // digits are dropped.
  EXPECT_EQ(minisign_key_id_text({0xAB, 0, 0, 0, 0, 0, 0, 0}), "AB");
  EXPECT_EQ(minisign_key_id_text({}), "0");
}

TEST(MinisignTest, AcceptsCrLfLinesAndABareKeyLine) {
  std::string crlf;
  // A carriage return left on the third line would become part of the trusted comment and break
  // the signature over it.
  for (char c : std::string(kSignatureFile)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  auto sig = parse_minisign_signature(crlf);
  ASSERT_TRUE(sig.ok());
  auto key = parse_minisign_public_key("RWSrEklT+eyXq5aqQbtMu2hBwj6yGIUyYHVH1XJJBkH9KxwKfFWYujzb");
  ASSERT_TRUE(key.ok());
  EXPECT_TRUE(verify_minisign(key.value(), sig.value(), "hi\n").ok());
}

TEST(MinisignTest, RejectsMalformedKeys) {
  // The empty text has no lines at all. The shortened key lacks its last four characters and
  // decodes to 39 bytes instead of 42. The two-line case holds a good key, so only its comment
  // line can be the reason for refusal.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "the update public key is not a minisign public key"},
      {"not base64 at all", "the update public key is not a minisign public key"},
      {"RWSrEklT+eyXq5aqQbtMu2hBwj6yGIUyYHVH1XJJBkH9KxwKfFWY", "the update public key is not a minisign public key"},
      {"comment\nRWSrEklT+eyXq5aqQbtMu2hBwj6yGIUyYHVH1XJJBkH9KxwKfFWYujzb",
       "the update public key is not a minisign public key"},
      // "Xd" in place of "Ed"
      {"WGSrEklT+eyXq5aqQbtMu2hBwj6yGIUyYHVH1XJJBkH9KxwKfFWYujzb", "the update public key uses an unsupported algorithm"},
  };
  for (const auto& c : cases) {
    auto key = parse_minisign_public_key(c.text);
    ASSERT_FALSE(key.ok()) << c.text;
    EXPECT_EQ(key.error().text(), c.message) << c.text;
  }
  // This fails at the outer base64 layer, before any line is looked at.
  EXPECT_FALSE(decode_minisign_public_key_setting("%%%").ok());
}

TEST(MinisignTest, RejectsMalformedSignatures) {
  const std::string good = kSignatureFile;
  // Rebuilds the signature file with one of its four lines swapped. It counts on each line of
  // `good` ending in a newline, as the recorded text does.
  auto replace_line = [&](int index, const std::string& line) {
    std::string out;
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
      std::size_t end = good.find('\n', start);
      out += (i == index ? line : good.substr(start, end - start)) + "\n";
      start = end + 1;
    }
    return out;
  };
  // The second case starts its backward search before the final newline, finds the one ending line
  // three and so drops line four. "RUSrEklT" decodes to 6 bytes where 74 are needed, and
  // "habTLG1teF45" to 9 where 64 are. The "Ex" line has its full length and therefore gets as far
  // as the algorithm check.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "the update signature is not a minisign signature"},
      {good.substr(0, good.rfind('\n', good.size() - 2) + 1), "the update signature is not a minisign signature"},
      {replace_line(0, "comment: x"), "the update signature is not a minisign signature"},
      {replace_line(2, "comment: file:f"), "the update signature is not a minisign signature"},
      {replace_line(1, "RUSrEklT"), "the update signature is not a minisign signature"},
      {replace_line(3, "habTLG1teF45"), "the update signature is not a minisign signature"},
      // "Ex" in place of "ED"
      {replace_line(1, "RXirEklT+eyXq1RcPkhELL5kJD3ryObr2zUZWthVtZMihyjD6kSdbJGkurRENewLoRRH+97p4ds14i+23pcq689nM1K+s0d5hwg="),
       "the update signature uses an unsupported algorithm"},
  };
  for (const auto& c : cases) {
    auto sig = parse_minisign_signature(c.text);
    ASSERT_FALSE(sig.ok()) << c.text;
    EXPECT_EQ(sig.error().text(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace tandemix::webview
