/*
 * Parsing peels a version from its right end: build metadata is cut off first, then the
 * pre-release part, and what is left must be exactly three numbers. Comparison relies on parsing
 * having refused leading zeros, since it ranks numeric identifiers by their length. Writing a
 * parsed version gives back the text it came from.
 */
#include "config/semver.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace tandemix::config {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-';
  });
}

// A numeric field: digits only, no leading zero, fits 64 bits.
bool parse_number(std::string_view s, std::uint64_t& out) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  std::uint64_t value = 0;
  for (char c : s) {
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently. With value
    // 1844674407370955161 a last digit 5 passes, while 6 lowers the limit to 1844674407370955160
    // and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

// Empty parts are kept, so "a..b" gives "a", "" and "b", and empty text gives one empty part; the
// callers refuse these. The views point into the caller's text.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Digit strings are compared as text, so numbers beyond 64 bits need no conversion: "2" ranks
// below "11" by length. A numeric identifier ranks below one that is not.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool a_num = all_digits(a), b_num = all_digits(b);
  if (a_num && b_num) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
    return a.compare(b) <=> 0;
  }
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  auto invalid = [&] {
    return IoError::own(IoErrorKind::InvalidInput, "invalid version \"" + std::string(text) + "\"");
  };
  SemVer v;
  std::string_view rest = text;
  // The plus is looked for first because build metadata may hold hyphens: in "1.0.0+a-b" the
  // hyphen must not start a pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    std::string_view build = rest.substr(plus + 1);
    for (auto part : split_dots(build))
      if (!is_identifier(part)) return invalid();
    v.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (auto part : split_dots(rest.substr(dash + 1))) {
      if (!is_identifier(part) || (all_digits(part) && part.size() > 1 && part[0] == '0')) return invalid();
      v.pre.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  auto core = split_dots(rest);
  if (core.size() != 3 || !parse_number(core[0], v.major) || !parse_number(core[1], v.minor) ||
      !parse_number(core[2], v.patch))
    return invalid();
  return v;
}

std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i) out += (i == 0 ? "-" : ".") + pre[i];
  if (!build.empty()) out += "+" + build;
  return out;
}

std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  if (pre.empty() || other.pre.empty()) {
    if (pre.empty() == other.pre.empty()) return std::strong_ordering::equal;
    return pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  std::size_t n = std::min(pre.size(), other.pre.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifier(pre[i], other.pre[i]); c != 0) return c;
  // When the shared identifiers are equal, the longer list ranks higher: alpha is below alpha.1.
  return pre.size() <=> other.pre.size();
}

}  // namespace tandemix::config
