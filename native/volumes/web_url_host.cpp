// Hosts of URLs as the WHATWG URL standard parses them: IPv6 in brackets, opaque hosts of other
// schemes, and domains of special schemes, which may spell an IPv4 address in many ways.

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/text.h"
#include "volumes/web_url.h"
#include "volumes/web_url_encode.h"

namespace tandemix::volumes {
namespace {

bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Domains are checked after percent-decoding, so a "%" still present here is literal and refused.
// Opaque hosts use the shorter list above and may keep theirs.
bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// One part of an IPv4 address: decimal, octal with a leading "0", hex with "0x"; none when it
// is not a number. Values past 2^32 are capped (they fail the range checks all the same).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  // A bare "0x" leaves no digits and counts as 0. A single "0" is too short for either prefix and
  // stays decimal, while "09" becomes octal and fails on the 9.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : part) {
    const int digit = hex_digit_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Without the cap a long run of digits would wrap around 64 bits and could end as a small,
    // valid-looking number. One more step from 2^40 still fits easily.
    if (value > (1ULL << 40)) value = 1ULL << 40;
  }
  return value;
}

// The result holds at least one part, even for empty text, so callers may use back() directly. A
// dot at the end yields an empty last part.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part fills all the bytes the earlier parts leave. With "127.1" there are two numbers,
  // so the limit is 2^24 and the sum is 1 + (127 << 24), which is 127.0.0.1. With four parts the
  // limit is 256.
  const std::uint64_t limit = 1ULL << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

// The standard's IPv6 parser (embedded IPv4 included), serialised with the longest run of two
// or more zero pieces compressed and hex in lower case.
std::optional<std::string> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> pieces{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  // Reading past the end gives -1, which matches no character, so the look-ahead below needs no
  // bounds checks of its own.
  const auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // The "::" takes up one zero piece, and `compress` remembers the index after it, where the
    // pieces to be moved to the end begin.
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    int value = 0, length = 0;
    while (length < 4 && at(p) != -1 && hex_digit_value(static_cast<char>(at(p))) >= 0) {
      value = value * 16 + hex_digit_value(static_cast<char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The loop above has read these digits as hex. Going back lets them be read again as a
      // decimal IPv4 part, which needs two free pieces, hence the limit of 6.
      p -= length;
      if (piece > 6) return std::nullopt;
      int seen = 0;
      while (at(p) != -1) {
        int v4 = -1;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4) ++p;
          else return std::nullopt;
        }
        if (at(p) < '0' || at(p) > '9') return std::nullopt;
        while (at(p) >= '0' && at(p) <= '9') {
          const int digit = at(p) - '0';
          // A second digit after a leading 0 is refused, so "01" fails here, unlike in parse_ipv4,
          // where it is octal.
          if (v4 == -1) v4 = digit;
          else if (v4 == 0) return std::nullopt;
          else v4 = v4 * 10 + digit;
          if (v4 > 255) return std::nullopt;
          ++p;
        }
        // Two decimal parts share one piece: 192 and 168 give 192 * 256 + 168, or c0a8. The index
        // therefore moves on after the second and fourth part.
        pieces[piece] = static_cast<std::uint16_t>(pieces[piece] * 0x100 + v4);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon at the end is an error. In "1::" another colon follows, so the piece is
      // stored and the next round handles the compression.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    pieces[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress != -1) {
    // Moves the pieces read after "::" to the end and leaves zeros in the gap. For "::1", piece is
    // 2 and compress is 1, so one swap exchanges pieces 1 and 7 and the 1 ends up last.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(pieces[piece], pieces[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  // The first longest run of at least two zero pieces.
  int best = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    // The strict comparison keeps the first of equally long runs, and the starting length of 1
    // rules out a lone zero. "1:0:0:2:0:0:0:3" has runs of two and three, so it is written as
    // "[1:0:0:2::3]".
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore_zero = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore_zero && pieces[i] == 0) continue;
    ignore_zero = false;
    if (i == best) {
      // A preceding piece has already written its colon, so one more completes the "::"; at the
      // very start both are needed.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string hex;
    std::uint16_t v = pieces[i];
    do {
      hex.insert(hex.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v);
    out += hex;
    if (i != 7) out += ':';
  }
  return out + "]";
}

}  // namespace

std::optional<std::string> parse_web_url_host(std::string_view text, bool special) {
  if (!text.empty() && text.front() == '[') {
    if (text.back() != ']' || text.size() < 2) return std::nullopt;
    return parse_ipv6(text.substr(1, text.size() - 2));
  }
  if (!special) {
    for (char c : text) {
      if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return std::nullopt;
    }
    // An opaque host is neither decoded nor lower-cased: "Hö" becomes "H%C3%B6".
    return percent_encode(text, EncodeSet::C0Control);
  }
  // Decoding comes before the checks, so they see the real characters: "ex%41mple.com" ends as
  // "example.com", and "exa%20mple.com" is refused for its space.
  std::string decoded = percent_decode_bytes(text);
  // The GLib call below takes a C string, which would end at an embedded NUL and silently drop the
  // rest of the name.
  if (decoded.find('\0') != std::string::npos) return std::nullopt;
  const bool ascii = std::all_of(decoded.begin(), decoded.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    // Names outside ASCII take GLib's IDNA mapping (case folded, Punycode), which agrees with
    // the standard's for the names people use; a name it cannot map, or maps to something
    // outside ASCII, is refused.
    if (!is_valid_utf8(decoded)) return std::nullopt;
    gchar* mapped = g_hostname_to_ascii(decoded.c_str());
    if (!mapped) return std::nullopt;
    decoded = mapped;
    g_free(mapped);
  }
  std::string domain;
  for (char c : decoded) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || is_forbidden_domain_byte(b)) return std::nullopt;
    domain += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (domain.empty()) return std::nullopt;
  if (ends_in_a_number(domain)) return parse_ipv4(domain);
  return domain;
}

}  // namespace tandemix::volumes
