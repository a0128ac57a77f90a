#include "core/path_functions.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include <date/date.h>

#include "core/path_text.h"
#include "platform/user_account.h"

namespace tandemix {

std::optional<std::string> user_home_dir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home);
  std::optional<UserAccount> account = real_user_account();
  if (!account || account->home.empty()) return std::nullopt;
  return account->home;
}

std::string expand_tilde(std::string_view text) {
  if (text != "~" && text.substr(0, 2) != "~/") return std::string(text);
  std::optional<std::string> home = user_home_dir();
  if (!home) return std::string(text);
  std::string_view rest = text.substr(1);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  return rest.empty() ? *home : join_path(*home, rest);
}

namespace {

// The canonical path, or none when it cannot be resolved. A NUL byte never resolves (the
// system would silently cut the path there).
std::optional<std::string> canonicalize(const std::string& path) {
  if (has_nul_byte(path)) return std::nullopt;
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// Walks up from the path until an ancestor canonicalizes; none when none does.
std::optional<std::string> normalize_walk(std::string_view path) {
  std::vector<std::string_view> missing;  // nearest to the leaf first
  std::string current(path);
  while (true) {
    if (std::optional<std::string> canonical = canonicalize(current)) {
      std::string out = std::move(*canonical);
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) out = join_path(out, *it);
      return out;
    }
    std::optional<PathSplit> split = split_last_component(current);
    if (!split) return std::nullopt;
    missing.push_back(path.substr(split->name_offset, split->name.size()));
    current.resize(split->parent.size());
  }
}

}  // namespace

std::string normalize_path(std::string_view path) {
  if (has_nul_byte(path)) return std::string(path);
  return normalize_walk(path).value_or(std::string(path));
}

Result<std::string> normalize_target_path(std::string_view path) {
  if (has_nul_byte(path)) return nul_byte_error();
  if (std::optional<std::string> out = normalize_walk(path)) return std::move(*out);
  return IoError::own(IoErrorKind::InvalidInput, "ungültiger Zielpfad: " + std::string(path));
}

std::uint64_t system_time_to_unix_secs(const timespec& time) {
  if (time.tv_sec < 0 || time.tv_nsec < 0 || time.tv_nsec >= 1'000'000'000) return 0;
  return static_cast<std::uint64_t>(time.tv_sec);
}

namespace {

// One character for matching: an ill-formed byte stands alone.
Utf8Char match_char(std::string_view text, size_t pos) {
  Utf8Char c = next_utf8_char(text, pos);
  if (!c.valid) c.length = 1;
  return c;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  constexpr size_t kNone = std::string_view::npos;
  size_t p = 0, n = 0;
  size_t star_p = kNone, star_n = 0;  // just after the last "*", and where its run began
  while (n < name.size()) {
    if (p < pattern.size()) {
      if (pattern[p] == '*') {
        star_p = ++p;
        star_n = n;
        continue;
      }
      const Utf8Char pc = match_char(pattern, p);
      const Utf8Char nc = match_char(name, n);
      if (pc.value == '?' || pc.value == nc.value) {
        p += pc.length;
        n += nc.length;
        continue;
      }
    }
    if (star_p == kNone) return false;
    star_n += match_char(name, star_n).length;
    n = star_n;
    p = star_p;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

// Decimal digits as the program writes them (no sign, no leading zero), within `max`.
std::optional<std::uint64_t> decimal_within(std::string_view text, std::uint64_t max) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The pid of "<pid>-<counter>": a non-zero 32-bit and a 64-bit unsigned number.
std::optional<std::uint32_t> pid_of_pid_counter(std::string_view text) {
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto pid = decimal_within(text.substr(0, dash), UINT32_MAX);
  if (!pid || *pid == 0 || !decimal_within(text.substr(dash + 1), UINT64_MAX)) return std::nullopt;
  return static_cast<std::uint32_t>(*pid);
}

// A name before the marker's last occurrence (the name itself may hold the marker) and a
// pid-counter after it.
std::optional<std::uint32_t> pid_after_name(std::string_view text, std::string_view marker) {
  const size_t at = text.rfind(marker);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  return pid_of_pid_counter(text.substr(at + marker.size()));
}

}  // namespace

std::optional<std::uint32_t> internal_temp_pid(std::string_view name) {
  constexpr std::string_view kSuffix = ".inprogress";
  if (name.size() < kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return std::nullopt;
  }
  const std::string_view rest = name.substr(0, name.size() - kSuffix.size());
  // A sibling of a local file being written, packed or unpacked: "." + name + ".tandemix-<pid>-<n>".
  if (!rest.empty() && rest.front() == '.') {
    if (auto pid = pid_after_name(rest.substr(1), ".tandemix-")) return pid;
  }
  // An upload in progress: name + ".tandemix-sftp-<pid>-<n>"; the name may be hidden itself.
  return pid_after_name(rest, ".tandemix-sftp-");
}

bool is_internal_temp_name(std::string_view name) { return internal_temp_pid(name).has_value(); }

namespace {

// Reads exactly `width` decimal digits at `pos`, advancing it.
bool read_digits(std::string_view text, size_t& pos, size_t width, int& out) {
  if (pos + width > text.size()) return false;
  out = 0;
  for (size_t i = 0; i < width; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += width;
  return true;
}

bool read_char(std::string_view text, size_t& pos, std::string_view allowed) {
  if (pos >= text.size() || allowed.find(text[pos]) == std::string_view::npos) return false;
  ++pos;
  return true;
}

// date-time = full-date ("T" / "t" / " ") partial-time time-offset, RFC 3339 section 5.6.
std::optional<std::int64_t> parse_rfc3339(std::string_view s) {
  size_t pos = 0;
  int year, month, day, hour, minute, second;
  if (!read_digits(s, pos, 4, year) || !read_char(s, pos, "-") || !read_digits(s, pos, 2, month) ||
      !read_char(s, pos, "-") || !read_digits(s, pos, 2, day) || !read_char(s, pos, "Tt ") ||
      !read_digits(s, pos, 2, hour) || !read_char(s, pos, ":") || !read_digits(s, pos, 2, minute) ||
      !read_char(s, pos, ":") || !read_digits(s, pos, 2, second)) {
    return std::nullopt;
  }
  if (pos < s.size() && s[pos] == '.') {
    const size_t first = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == first) return std::nullopt;
  }
  int offset_secs = 0;
  if (!read_char(s, pos, "Zz")) {
    if (pos >= s.size() || (s[pos] != '+' && s[pos] != '-')) return std::nullopt;
    const int sign = s[pos++] == '-' ? -1 : 1;
    int off_h, off_m;
    if (!read_digits(s, pos, 2, off_h) || !read_char(s, pos, ":") || !read_digits(s, pos, 2, off_m) ||
        off_h > 23 || off_m > 59) {
      return std::nullopt;
    }
    offset_secs = sign * (off_h * 3600 + off_m * 60);
  }
  if (pos != s.size() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                                 date::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return std::nullopt;
  // A leap second counts as the second before it, its fraction dropped.
  if (second == 60) second = 59;
  const std::int64_t days = date::sys_days{ymd}.time_since_epoch().count();
  return days * 86400 + hour * 3600 + minute * 60 + second - offset_secs;
}

}  // namespace

std::int64_t parse_rfc3339_secs(std::optional<std::string_view> text) {
  if (!text) return 0;
  return parse_rfc3339(*text).value_or(0);
}

}  // namespace tandemix
