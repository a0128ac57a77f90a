/*
 * Converts between bytes and Base64 text through libsodium, sizing each output string up front and
 * cutting it to its true length afterwards.
 */
#include "platform/base64.h"

#include <sodium.h>

namespace tandemix {

namespace {
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
}  // namespace

std::string base64_encode(std::string_view bytes) {
  // The encoded length with its terminating NUL, which the string does not keep.
  std::string out(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    kVariant);
  out.pop_back();
  return out;
}

std::optional<std::string> base64_decode(std::string_view text, std::string_view skipped) {
  // Three bytes for each full group of four and three to spare for a partial one: 8 characters get
  // 9 bytes of room and decode to at most 6.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  const std::string ignore(skipped);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium returns 0 even when it stops early, so the comparison with the
  // text's end is what refuses "Zm9v!".
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        ignore.empty() ? nullptr : ignore.c_str(), &length, &end, kVariant) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

}  // namespace tandemix
