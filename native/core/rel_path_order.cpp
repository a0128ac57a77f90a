#include "core/rel_path_order.h"

#include <algorithm>

namespace tandemix {

bool cmp_rel_depth_first(std::string_view a, std::string_view b) {
  const auto depth_a = std::count(a.begin(), a.end(), '/');
  const auto depth_b = std::count(b.begin(), b.end(), '/');
  if (depth_a != depth_b) return depth_a < depth_b;
  return a < b;  // string_view compares as unsigned bytes (char_traits<char>::lt)
}

}  // namespace tandemix
