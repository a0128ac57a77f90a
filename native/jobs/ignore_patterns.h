#pragma once
// What a comparison leaves out: the program's own working entries, and the patterns the caller
// gives or the source folder's ".tandemixignore" lists.

#include <string>
#include <string_view>
#include <vector>

namespace tandemix {

// The ignore file in a compared source folder: UTF-8 text, one pattern per line.
inline constexpr std::string_view kIgnoreFileName = ".tandemixignore";

// Whether a "/"-separated relative path is one of the program's own: any component an in-progress
// temporary name, a first component ".TandemixUndo", or ".trunk" followed by "out", "logs",
// "tools", "plugins", "actions" or "notifications".
bool is_builtin_excluded(std::string_view rel);

// The given patterns, then the lines of the source root's ignore file (when it reads as UTF-8);
// each trimmed, empty ones and "#" comments dropped, the order kept.
std::vector<std::string> load_ignore_patterns(const std::string& source_root,
                                              const std::vector<std::string>& given);

// Whether any pattern hides the relative path. "x/" also matches the path "x" and all below it;
// a pattern with "/" is matched against the whole path ("*" crosses "/"), any other against each
// component; a leading "/" (dropped) ties even a bare name to the whole path from the compared
// root; leading "./" is ignored, and "!" patterns (negation) never match.
bool matches_ignore_pattern(std::string_view rel, const std::vector<std::string>& patterns);

}  // namespace tandemix
