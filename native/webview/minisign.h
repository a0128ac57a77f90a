#pragma once
// Checking minisign signatures ("Ed" over the message, "ED" over its BLAKE2b-512 hash) with a
// minisign public key, including the signature over the trusted comment.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix::webview {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  std::string algorithm;  // "Ed" (message signed as is) or "ED" (BLAKE2b-512 of the message signed)
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over signature || trusted_comment
};

// Parses a public-key file (comment line and key line) or a bare key line.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// Parses the build setting: the base64 text of a whole public-key file.
Result<MinisignPublicKey> decode_minisign_public_key_setting(std::string_view base64_file);

// Parses the four lines of a signature file.
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// Succeeds only when the key ids match and both the message signature and the trusted-comment
// signature verify with the key.
Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view message);

// The key id as minisign prints it: upper-case hex of the little-endian number, no leading zeros.
std::string minisign_key_id_text(const MinisignKeyId& id);

}  // namespace tandemix::webview
