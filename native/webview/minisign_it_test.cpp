/*
 * Checks the parser and verifier with keys and signatures obtained from MinisignKeys while the
 * test runs, not with recorded text. The fixture decodes the public key from its setting form, and
 * the tests sign one binary message with it. Both algorithms are tried, first on good input and
 * then with one thing altered at a time.
 */
#include "webview/minisign.h"

#include <gtest/gtest.h>

#include "webview/updater_test_support.h"

namespace tandemix::webview {
namespace {

using testing::MinisignKeys;

class MinisignProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test works with an empty
    // key.
    ASSERT_TRUE(keys.ok()) << "minisign could not make a key pair";
    auto k = decode_minisign_public_key_setting(keys.pubkey_setting());
    ASSERT_TRUE(k.ok()) << k.error().text();
    key = k.value();
  }
  MinisignKeys keys;
  MinisignPublicKey key;
  // The explicit length keeps the null bytes: 21 written characters plus the literal's own
  // terminator make 22. The literal is split after \x7f because the E of ELF would otherwise be
  // read as another hex digit.
  const std::string message = std::string("\x7f" "ELF program bytes\0\x01\x02", 22);
};

TEST_F(MinisignProgramTest, VerifiesBothAlgorithmsOfTheMinisignProgram) {
  for (bool legacy : {false, true}) {
    auto sig = parse_minisign_signature(keys.sign(message, legacy));
    ASSERT_TRUE(sig.ok()) << sig.error().text();
    EXPECT_EQ(sig.value().algorithm, legacy ? "Ed" : "ED");
    auto verified = verify_minisign(key, sig.value(), message);
    EXPECT_TRUE(verified.ok()) << (legacy ? "legacy: " : "prehashed: ") << verified.error().text();
  }
}

TEST_F(MinisignProgramTest, NamesTheKeyIdAsTheKeyFileDoes) {
  // The comment line reads "untrusted comment: minisign public key <ID>".
  std::string file = keys.public_key_file();
  // "public key " is 11 characters long, so `at` lands on the first digit of the id.
  std::size_t at = file.find("public key ") + 11;
  std::string id = file.substr(at, file.find('\n') - at);
  EXPECT_EQ(minisign_key_id_text(key.key_id), id);
}

TEST_F(MinisignProgramTest, RejectsEveryAlteration) {
  MinisignKeys other;
  ASSERT_TRUE(other.ok());
  for (bool legacy : {false, true}) {
    const auto sig = parse_minisign_signature(keys.sign(message, legacy)).value();
    std::string flipped = message;
    flipped[5] ^= 0x01;
    auto wrong_comment = sig;
    // The message signature still holds for this one, so only the check over the trusted comment
    // can refuse it.
    wrong_comment.trusted_comment += " version:9.9.9";
    auto wrong_signature = sig;
    wrong_signature.signature[0] ^= 0x80;
    const auto foreign = parse_minisign_signature(other.sign(message, legacy)).value();
    auto foreign_with_our_id = foreign;
    // With our id the key comparison passes, leaving the refusal to the signature itself.
    foreign_with_our_id.key_id = key.key_id;

    struct Case {
      const char* what;
      MinisignSignature sig;
      std::string message;
      std::string error_start;
    } cases[] = {
        {"flipped byte", sig, flipped, "the signature of the update does not match its contents"},
        {"truncated", sig, message.substr(0, message.size() - 1), "the signature of the update does not match"},
        {"altered signature", wrong_signature, message, "the signature of the update does not match"},
        {"altered trusted comment", wrong_comment, message, "the trusted comment of the update signature"},
        {"other key", foreign, message, "the update was signed with key " + minisign_key_id_text(foreign.key_id)},
        {"other key, our id", foreign_with_our_id, message, "the signature of the update does not match"},
    };
    for (const auto& c : cases) {
      auto verified = verify_minisign(key, c.sig, c.message);
      ASSERT_FALSE(verified.ok()) << c.what << (legacy ? " (legacy)" : "");
      // rfind with position 0 tests for a prefix, so a case may give just the start of its
      // message.
      EXPECT_EQ(verified.error().text().rfind(c.error_start, 0), 0u) << c.what << ": " << verified.error().text();
    }
  }
}

}  // namespace
}  // namespace tandemix::webview
