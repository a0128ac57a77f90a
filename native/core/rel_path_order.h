#pragma once
// The order of relative paths in listings and comparisons: shallower paths first, so that a
// folder always comes before what it holds.

#include <string_view>

namespace tandemix {

// True when `a` comes before `b`: fewer "/" first; with equally many, byte-wise (a proper
// prefix first).
bool cmp_rel_depth_first(std::string_view a, std::string_view b);

}  // namespace tandemix
