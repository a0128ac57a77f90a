#include "bridge/app_order.h"

#include <glib.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/json_write.h"
#include "platform/text.h"

namespace tandemix::bridge {

namespace {

std::string folded(std::string_view text) {
  const std::string valid = lossy_utf8(text);
  gchar* fold = g_utf8_casefold(valid.data(), static_cast<gssize>(valid.size()));
  std::string out = fold;
  g_free(fold);
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// <0, 0 or >0 as the digit run at a[i] compares by value with the one at b[j]; both indices move
// past their runs.
int compare_numbers(const std::string& a, std::size_t& i, const std::string& b, std::size_t& j) {
  auto run = [](const std::string& s, std::size_t& k) {
    while (k < s.size() && s[k] == '0' && k + 1 < s.size() && is_digit(s[k + 1])) ++k;
    const std::size_t start = k;
    while (k < s.size() && is_digit(s[k])) ++k;
    return std::string_view(s).substr(start, k - start);
  };
  const std::string_view x = run(a, i), y = run(b, j);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return x.compare(y);
}

}  // namespace

bool name_before(std::string_view a, std::string_view b) {
  const std::string x = folded(a), y = folded(b);
  std::size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    if (is_digit(x[i]) && is_digit(y[j])) {
      const int by_value = compare_numbers(x, i, y, j);
      if (by_value != 0) return by_value < 0;
      continue;
    }
    // Byte order of UTF-8 is the order of the characters.
    if (x[i] != y[j]) return static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[j]);
    ++i;
    ++j;
  }
  if (x.size() - i != y.size() - j) return x.size() - i < y.size() - j;
  return a < b;  // names equal but for case or leading zeros: a fixed order all the same
}

void sort_open_with(std::vector<OpenWithEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const OpenWithEntry& a, const OpenWithEntry& b) {
    if (a.is_default != b.is_default) return a.is_default;
    return name_before(a.name, b.name);
  });
}

std::string open_with_json(const std::vector<OpenWithEntry>& entries) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const OpenWithEntry& entry : entries) {
    list.push_back({{"name", entry.name}, {"path", entry.path}, {"isDefault", entry.is_default}});
  }
  return json_text(list);
}

}  // namespace tandemix::bridge
