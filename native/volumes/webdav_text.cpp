#include "volumes/webdav_text.h"

#include <array>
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
  if (plus) s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return std::nullopt;
  if (s[0] == '-' && (plus || std::is_unsigned_v<Int>)) return std::nullopt;
  Int value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar; a day past the month's
// end runs on into the next month.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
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

std::optional<std::string> find_xml_element_text(std::string_view xml, std::string_view name) {
  const std::string lower = ascii_lower(xml);
  const size_t at = lower.find(ascii_lower(name));
  if (at == std::string::npos) return std::nullopt;
  const size_t gt = xml.find('>', at);
  if (gt == std::string_view::npos) return std::nullopt;
  const size_t lt = xml.find('<', gt + 1);
  if (lt == std::string_view::npos) return std::nullopt;
  return std::string(trim_ascii_space(xml.substr(gt + 1, lt - gt - 1)));
}

std::optional<uint64_t> extract_content_length(std::string_view xml) {
  const auto text = find_xml_element_text(xml, "getcontentlength");
  if (!text) return std::nullopt;
  return parse_decimal<uint64_t>(*text);
}

std::optional<int64_t> extract_last_modified(std::string_view xml) {
  const auto text = find_xml_element_text(xml, "getlastmodified");
  if (!text) return std::nullopt;
  std::array<std::string_view, 6> tokens;
  size_t count = 0;
  std::string_view rest = *text;
  while (true) {
    rest = trim_ascii_space(rest);
    if (rest.empty()) break;
    size_t end = 0;
    while (end < rest.size() && !(rest[end] == ' ' || rest[end] == '\t' || rest[end] == '\n' || rest[end] == '\r')) ++end;
    if (count == tokens.size()) return std::nullopt;
    tokens[count++] = rest.substr(0, end);
    rest.remove_prefix(end);
  }
  if (count != 6 || tokens[5] != "GMT") return std::nullopt;
  static constexpr std::array<std::string_view, 12> months = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int64_t month = 0;
  for (size_t i = 0; i < months.size(); ++i) {
    if (tokens[2] == months[i]) month = static_cast<int64_t>(i) + 1;
  }
  const std::string_view time = tokens[4];
  const size_t c1 = time.find(':');
  const size_t c2 = c1 == std::string_view::npos ? c1 : time.find(':', c1 + 1);
  if (month == 0 || c2 == std::string_view::npos || time.find(':', c2 + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto signed_number = [](std::string_view s) { return parse_decimal<int64_t>(s); };
  const auto day = signed_number(tokens[1]);
  const auto year = signed_number(tokens[3]);
  const auto hour = signed_number(time.substr(0, c1));
  const auto minute = signed_number(time.substr(c1 + 1, c2 - c1 - 1));
  const auto second = signed_number(time.substr(c2 + 1));
  if (!day || !year || !hour || !minute || !second) return std::nullopt;
  if (*day < 1 || *day > 31 || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59 ||
      *second < 0 || *second > 60 || *year < -1000000 || *year > 1000000) {
    return std::nullopt;
  }
  return days_from_civil(*year, month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

std::optional<int64_t> extract_creation_date(std::string_view xml) {
  const auto text = find_xml_element_text(xml, "creationdate");
  if (!text || text->empty()) return std::nullopt;
  // The shared reader answers 0 for unreadable text; the epoch itself is thereby lost as well,
  // which only means "no creation time" to every caller.
  const int64_t secs = parse_rfc3339_secs(std::string_view(*text));
  if (secs == 0) return std::nullopt;
  return secs;
}

std::string percent_decode(std::string_view text) {
  std::string out = percent_decode_bytes(text);
  if (lossy_text(out) != out) return std::string(text);
  return out;
}

}  // namespace tandemix::volumes
