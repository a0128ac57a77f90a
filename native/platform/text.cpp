#include "platform/text.h"

#include <glib.h>

#include <optional>

namespace tandemix {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence at the start of `s`, or 0 with `bad` set to how many bytes
// form the maximal ill-formed prefix that one U+FFFD stands for.
size_t sequence_length(std::string_view s, size_t& bad) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;        // overlong
    if (b0 == 0xED) hi = 0x9F;        // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;        // overlong
    if (b0 == 0xF4) hi = 0x8F;        // above U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  size_t i = 1;
  for (; i < need && i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const bool ok = i == 1 ? (b >= lo && b <= hi) : is_continuation(b);
    if (!ok) break;
  }
  if (i == need) return need;
  bad = i;
  return 0;
}

// The byte that the 3-byte form at the start of `s` stands for, or none when it is not the form
// of U+DC80..U+DCFF.
std::optional<unsigned char> escaped_byte(std::string_view s) {
  if (s.size() < 3) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  const auto b1 = static_cast<unsigned char>(s[1]);
  const auto b2 = static_cast<unsigned char>(s[2]);
  if (b0 != 0xED || (b1 != 0xB2 && b1 != 0xB3) || !is_continuation(b2)) return std::nullopt;
  return static_cast<unsigned char>(0x80 | ((b1 & 1) << 6) | (b2 & 0x3F));
}

}  // namespace

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t utf8_sequence_length(std::string_view bytes) {
  size_t bad = 0;
  return sequence_length(bytes, bad);
}

std::string bytes_to_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t n = utf8_sequence_length(bytes.substr(pos));
    if (n > 0) {
      out.append(bytes.substr(pos, n));
      pos += n;
    } else {
      append_utf8(out, 0xDC00u + static_cast<unsigned char>(bytes[pos]));
      ++pos;
    }
  }
  return out;
}

std::optional<std::string> text_to_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool escapes = false;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t n = utf8_sequence_length(text.substr(pos));
    if (n > 0) {
      out.append(text.substr(pos, n));
      pos += n;
      continue;
    }
    const auto byte = escaped_byte(text.substr(pos));
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
    pos += 3;
    escapes = true;
  }
  // Escapes that together spell well-formed UTF-8 ("\udcc3\udca9" for "é") are not the form of
  // these bytes: refused, so that one file never has two texts.
  if (escapes && bytes_to_text(out) != text) return std::nullopt;
  return out;
}

std::string show_nul_bytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    if (c == '\0') {
      out += "\u2400";
    } else {
      out += c;
    }
  }
  return out;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t bad = 0;
    const size_t n = sequence_length(bytes.substr(pos), bad);
    if (n > 0) {
      out.append(bytes.substr(pos, n));
      pos += n;
    } else {
      out.append(kReplacement);
      pos += bad;
    }
  }
  return out;
}

namespace {

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The code point of the well-formed sequence of `length` bytes at the start of `bytes`.
std::uint32_t code_point(std::string_view bytes, std::size_t length) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
  switch (length) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // Leading: step over whole characters.
  while (!text.empty()) {
    const std::size_t n = utf8_sequence_length(text);
    if (n == 0 || !is_white_space(code_point(text, n))) break;
    text.remove_prefix(n);
  }
  // Trailing: white space is at most 3 bytes long; look for a sequence that ends the text.
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
      const std::string_view tail = text.substr(text.size() - n);
      if (utf8_sequence_length(tail) == n && is_white_space(code_point(tail, n))) {
        text.remove_suffix(n);
        trimmed = true;
        break;
      }
    }
  }
  return text;
}

bool is_letter_or_number(std::uint32_t code_point) {
  switch (g_unichar_type(code_point)) {
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t n = utf8_sequence_length(bytes.substr(pos));
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

}  // namespace tandemix
