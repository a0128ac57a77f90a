#pragma once
// Comparing paths component by component: "/a//b/" equals "/a/b", and "/a/bc" does not lie
// below "/a/b". Nothing is resolved in the file system.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandemix {

// The components of a path: "/" for a leading root, then each name; repeated "/" and "."
// components (other than a leading ".") do not count.
std::vector<std::string_view> path_components(std::string_view path);

// True when the leading components of `path` equal all components of `base` (equal paths too).
bool path_starts_with(std::string_view path, std::string_view base);

// True when both paths have the same components.
bool path_equals(std::string_view a, std::string_view b);

// The part of `path` strictly below `base` (components compared, nothing resolved) as text with
// "/" between names: invalid UTF-8 replaced, each backslash turned into "/". None when the path
// is not below the base or equals it.
std::optional<std::string> relative_path_below(std::string_view path, std::string_view base);

}  // namespace tandemix

namespace tandemix {

// The system's resolution of the path (links followed, "." and ".." resolved); the path
// unchanged when that fails, for example because nothing exists there.
std::string canonical_or_unchanged(const std::string& path);

}  // namespace tandemix
