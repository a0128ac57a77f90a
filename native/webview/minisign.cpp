/*
 * Parses minisign public keys and signatures from text and verifies a message against them with
 * libsodium. Parsing splits the text into lines, decodes the base64 ones to an exact size and cuts
 * the bytes into fixed fields. Verification takes the parsed structs, compares key ids, then
 * checks the signature over the message and the one over the trusted comment. Malformed input and
 * failed checks come back as error values, and each parse or verify call first makes sure the
 * library is initialised.
 */
#include "webview/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/base64.h"

namespace tandemix::webview {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

IoError invalid(std::string message) { return IoError::own(IoErrorKind::InvalidInput, std::move(message)); }

// sodium_init gives 0 the first time, 1 when already initialised and a negative value on failure,
// so repeated calls are fine.
bool ready() { return sodium_init() >= 0; }

// Splits into lines, dropping a trailing carriage return on each and a final empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the caller's text, which must outlive them. Blank lines in the middle are
  // kept and count towards the line totals the parsers check.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Decodes standard base64 that must yield exactly `size` bytes.
bool decode_exact(std::string_view text, unsigned char* out, std::size_t size) {
  const auto bytes = base64_decode(text);
  // The size is checked before copying because `out` is a bare pointer with room for exactly
  // `size` bytes.
  if (!bytes || bytes->size() != size) return false;
  std::copy(bytes->begin(), bytes->end(), out);
  return true;
}

}  // namespace

std::string minisign_key_id_text(const MinisignKeyId& id) {
  std::string out;
  char hex[3];
  // Starts at the last byte, the highest of the little-endian number. An id ending in 42 09 begins
  // as "0942" here and loses its first zero below.
  for (std::size_t i = id.size(); i-- > 0;) {
    std::snprintf(hex, sizeof hex, "%02X", id[i]);
    out += hex;
  }
  // minisign writes the number without leading zeros; match it so ids can be compared by eye.
  std::size_t first = out.find_first_not_of('0');
  // An id of zeros only has no other digit to start from, so a single "0" stands for it.
  return first == std::string::npos ? "0" : out.substr(first);
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  if (!ready()) return IoError::own(IoErrorKind::Other, "the signature library cannot be initialised");
  auto lines = lines_of(text);
  std::string_view key_line;
  // A lone line is taken as the key itself; with two lines the first must carry the comment
  // prefix.
  if (lines.size() == 1) {
    key_line = lines[0];
  } else if (lines.size() == 2 && lines[0].substr(0, kUntrusted.size()) == kUntrusted) {
    key_line = lines[1];
  } else {
    return invalid("the update public key is not a minisign public key");
  }
  // Two bytes of algorithm, eight of key id and 32 of key: 42 in all.
  unsigned char raw[2 + 8 + 32];
  if (!decode_exact(key_line, raw, sizeof raw)) return invalid("the update public key is not a minisign public key");
  if (raw[0] != 'E' || raw[1] != 'd') return invalid("the update public key uses an unsupported algorithm");
  MinisignPublicKey key;
  std::copy(raw + 2, raw + 10, key.key_id.begin());
  std::copy(raw + 10, raw + 42, key.key.begin());
  return key;
}

Result<MinisignPublicKey> decode_minisign_public_key_setting(std::string_view base64_file) {
  if (!ready()) return IoError::own(IoErrorKind::Other, "the signature library cannot be initialised");
  // Two layers of base64: this one yields the file's text, whose key line is base64 again and is
  // decoded by the parser.
  const auto file = base64_decode(base64_file, "\r\n");
  if (!file) return invalid("the update public key is not valid base64");
  return parse_minisign_public_key(*file);
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  if (!ready()) return IoError::own(IoErrorKind::Other, "the signature library cannot be initialised");
  auto lines = lines_of(text);
  if (lines.size() != 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[2].substr(0, kTrusted.size()) != kTrusted)
    return invalid("the update signature is not a minisign signature");
  // Algorithm, key id and signature, 74 bytes in all; the global signature stands alone on the
  // fourth line.
  unsigned char raw[2 + 8 + 64];
  MinisignSignature sig;
  if (!decode_exact(lines[1], raw, sizeof raw) ||
      !decode_exact(lines[3], sig.global_signature.data(), sig.global_signature.size()))
    return invalid("the update signature is not a minisign signature");
  sig.algorithm.assign(reinterpret_cast<const char*>(raw), 2);
  if (sig.algorithm != "Ed" && sig.algorithm != "ED")
    return invalid("the update signature uses an unsupported algorithm");
  std::copy(raw + 2, raw + 10, sig.key_id.begin());
  std::copy(raw + 10, raw + 74, sig.signature.begin());
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  return sig;
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig, std::string_view message) {
  if (!ready()) return IoError::own(IoErrorKind::Other, "the signature library cannot be initialised");
  // The id only tells keys apart and proves nothing: a foreign signature carrying our id passes
  // here and fails at the message check below.
  if (sig.key_id != key.key_id)
    return invalid("the update was signed with key " + minisign_key_id_text(sig.key_id) + ", not with the key " +
                   minisign_key_id_text(key.key_id) + " this program trusts");

  const auto* data = reinterpret_cast<const unsigned char*>(message.data());
  int rc;
  // For "ED" the signed bytes are the 64-byte digest, not the message, so the two forms cannot
  // stand in for each other.
  if (sig.algorithm == "ED") {
    unsigned char digest[crypto_generichash_BYTES_MAX];  // 64 bytes: BLAKE2b-512
    crypto_generichash(digest, sizeof digest, data, message.size(), nullptr, 0);
    rc = crypto_sign_verify_detached(sig.signature.data(), digest, sizeof digest, key.key.data());
  } else if (sig.algorithm == "Ed") {
    rc = crypto_sign_verify_detached(sig.signature.data(), data, message.size(), key.key.data());
  } else {
    // The parser lets no other algorithm through, but the struct can be filled by hand; returning
    // here also means rc is set whenever it is read.
    return invalid("the update signature uses an unsupported algorithm");
  }
  if (rc != 0) return invalid("the signature of the update does not match its contents");

  // Joining the signature bytes and the comment in this order rebuilds what was signed, which ties
  // the comment to this one signature. The message check alone would not notice a changed comment.
  std::string global(sig.signature.begin(), sig.signature.end());
  global += sig.trusted_comment;
  if (crypto_sign_verify_detached(sig.global_signature.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key.key.data()) != 0)
    return invalid("the trusted comment of the update signature has been altered");
  return ok_status();
}

}  // namespace tandemix::webview
