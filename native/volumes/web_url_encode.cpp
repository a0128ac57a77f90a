/*
 * Turns raw bytes into URL text and back: percent_encode asks in_set about each byte and writes
 * those in the chosen set as an escape, and percent_decode_bytes reads escapes back through
 * hex_digit_value. Work is done byte by byte, so a two-byte UTF-8 character becomes two escapes.
 * "%" itself is in no set, so escapes already in the text pass through instead of being escaped
 * twice.
 */
#include "volumes/web_url_encode.h"

namespace tandemix::volumes {
namespace {

bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  const auto has = [c](std::string_view extra) { return extra.find(static_cast<char>(c)) != std::string_view::npos; };
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return has(" \"<>`");
    case EncodeSet::Query:
      return has(" \"#<>");
    case EncodeSet::SpecialQuery:
      return has(" \"#<>'");
    case EncodeSet::Path:
      return has(" \"#<>?`{}");
    case EncodeSet::Userinfo:
      return has(" \"#<>?`{}/:;=@[\\]^|");
  }
  return true;
}

}  // namespace

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_encode(std::string_view bytes, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string percent_decode_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A cut-off or malformed escape stays as it is: "%4" and "%zz" come back unchanged. A decoded
    // byte is not looked at again, so "%2541" gives "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 && hex_digit_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tandemix::volumes
