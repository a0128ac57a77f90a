/*
 * These functions turn the text of WebDAV properties into numbers and times, and decode percent
 * sequences. The number and date readers trim white space first and answer nullopt for text they
 * cannot read, so a caller can tell an absent value from a real one. percent_decode instead falls
 * back to the text it was given.
 */
#include "volumes/webdav_text.h"

#include <curl/curl.h>

#include <charconv>
#include <type_traits>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "volumes/web_url_encode.h"

namespace tandemix::volumes {
namespace {

// A whole decimal number with an optional sign ("+" only when unsigned).
template <class Int>
std::optional<Int> parse_decimal(std::string_view s) {
  const bool plus = !s.empty() && s[0] == '+';
  // from_chars does not accept a plus sign, so one is removed by hand; a second sign, as in "++1"
  // or "+-1", is refused.
  if (plus) s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return std::nullopt;
  if (s[0] == '-' && (plus || std::is_unsigned_v<Int>)) return std::nullopt;
  Int value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Both checks are needed: "1x" parses but stops before the x, and 18446744073709551616 is one
  // more than 64 bits can hold.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim_ascii_space(std::string_view s) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<uint64_t> parse_content_length(std::string_view text) {
  return parse_decimal<uint64_t>(trim_ascii_space(text));
}

std::optional<int64_t> parse_http_date(std::string_view text) {
  const std::string date(trim_ascii_space(text));
  // curl_getdate stops at a NUL byte and would accept a date with anything behind it.
  if (date.empty() || date.find('\0') != std::string::npos) return std::nullopt;
  const time_t secs = curl_getdate(date.c_str(), nullptr);
  // Failure is -1, while other negative results are real times before 1970.
  if (secs == -1) return std::nullopt;
  return static_cast<int64_t>(secs);
}

std::optional<int64_t> parse_creation_date(std::string_view text) {
  const std::string_view trimmed = trim_ascii_space(text);
  if (trimmed.empty()) return std::nullopt;
  // The shared reader answers 0 for unreadable text; the epoch itself is thereby lost as well,
  // which only means "no creation time" to every caller.
  const int64_t secs = parse_rfc3339_secs(trimmed);
  if (secs == 0) return std::nullopt;
  return secs;
}

std::string percent_decode(std::string_view text) {
  std::string out = percent_decode_bytes(text);
  // One bad byte rejects the whole result: "a%20%FF" comes back unchanged, with its %20 still
  // encoded.
  if (lossy_text(out) != out) return std::string(text);
  return out;
}

}  // namespace tandemix::volumes
