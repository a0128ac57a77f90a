/*
 * Splits paths into views of their components and compares those lists, so repeated slashes make
 * no difference and a match ends only at a whole name. The views point into the caller's text,
 * which must outlive them. canonical_or_unchanged stands apart and asks the file system through
 * realpath.
 */
#include "core/path_components.h"

#include <algorithm>
#include <cstdlib>

#include "core/path_text.h"

namespace tandemix {

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    parts.push_back(path.substr(0, 1));
    pos = 1;
  }
  // For "/a//b/" the parts found here are "a", empty, "b", empty; dropping the empty ones leaves
  // "/", "a", "b".
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    // A leading "." of a relative path is kept; any other "." means nothing.
    if (!part.empty() && (part != "." || pos == 0)) parts.push_back(part);
    pos = end + 1;
  }
  return parts;
}

bool path_starts_with(std::string_view path, std::string_view base) {
  const auto p = path_components(path);
  const auto b = path_components(base);
  return b.size() <= p.size() && std::equal(b.begin(), b.end(), p.begin());
}

bool path_equals(std::string_view a, std::string_view b) {
  return path_components(a) == path_components(b);
}

std::optional<std::string> relative_path_below(std::string_view path, std::string_view base) {
  const auto p = path_components(path);
  const auto b = path_components(base);
  // The size check rules out equal paths and keeps std::equal from reading past the end of p.
  if (p.size() <= b.size() || !std::equal(b.begin(), b.end(), p.begin())) return std::nullopt;
  std::string rest;
  for (size_t i = b.size(); i < p.size(); ++i) {
    if (!rest.empty()) rest += '/';
    rest += p[i];
  }
  std::string text = lossy_text(rest);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace tandemix

namespace tandemix {

std::string canonical_or_unchanged(const std::string& path) {
  // c_str() ends at the first NUL for realpath, which would then resolve a shorter, different
  // path.
  if (has_nul_byte(path)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string out = resolved;
  free(resolved);
  return out;
}

}  // namespace tandemix
