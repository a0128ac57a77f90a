/*
 * Decides by its relative path whether an entry is to be left out, either by fixed rules or by a
 * list of patterns. The list is built once from the given patterns and the ignore file in the
 * source root, then passed to matches_ignore_pattern for each path. Only text is compared; the
 * entries themselves are not looked at.
 */
#include "jobs/ignore_patterns.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/path_functions.h"
#include "core/path_text.h"

namespace tandemix {
namespace {

// The "/"-separated components of a relative path, in order; empty ones are dropped.
template <class Visit>
void for_each_component(std::string_view rel, Visit visit) {
  size_t pos = 0;
  while (pos <= rel.size()) {
    size_t end = rel.find('/', pos);
    if (end == std::string_view::npos) end = rel.size();
    if (end > pos && !visit(rel.substr(pos, end - pos))) return;
    pos = end + 1;
  }
}

bool is_trunk_work_folder(std::string_view name) {
  return name == "out" || name == "logs" || name == "tools" || name == "plugins" || name == "actions" ||
         name == "notifications";
}

// Text of nothing but white space becomes empty, which is how blank lines drop out of the pattern
// list.
std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The whole file, or none when it cannot be opened or read to its end.
std::optional<std::string> read_whole_file(const std::string& path) {
  if (has_nul_byte(path)) return std::nullopt;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buf[8192];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      // A folder can be opened for reading, but read then fails with EISDIR, so it ends here as
      // none.
      if (n < 0) return std::nullopt;
      return content;
    }
    content.append(buf, static_cast<size_t>(n));
  }
}

// The lines of a text split at line feeds, a carriage return before one dropped.
std::vector<std::string_view> file_lines(const std::string& content) {
  std::vector<std::string_view> lines;
  std::string_view rest = content;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

// One pattern against the path (already "/"-separated text).
bool pattern_matches(std::string_view pattern, std::string_view path) {
  const bool folder_pattern = !pattern.empty() && pattern.back() == '/';
  std::string_view stem = pattern;
  // A leading "/" ties the pattern to the compared root: the rest is matched against the whole path.
  const bool rooted = !stem.empty() && stem.front() == '/';
  while (!stem.empty() && stem.front() == '/') stem.remove_prefix(1);
  while (stem.substr(0, 2) == "./") stem.remove_prefix(2);
  while (!stem.empty() && stem.back() == '/') stem.remove_suffix(1);
  // The stem is tested first, so front() is not reached for an empty pattern. "/" alone has no
  // stem left and matches nothing, and neither does a pattern starting with "!": there is no way
  // to take an exclusion back.
  if (stem.empty() || pattern.front() == '!') return false;
  // "build/" covers "build" and "build/x", but not "builder/x", since the stem must end at a
  // separator. The stem is compared literally here; wildcards get their turn below.
  if (folder_pattern && path.substr(0, stem.size()) == stem &&
      (path.size() == stem.size() || path[stem.size()] == '/')) {
    return true;
  }
  if (rooted || stem.find('/') != std::string_view::npos) return wildcard_match(stem, path);
  bool found = false;
  // A stem without a slash may match at any depth: "build" against "src/build/x" fails on "src",
  // matches the second component and stops there.
  for_each_component(path, [&](std::string_view component) {
    found = wildcard_match(stem, component);
    return !found;
  });
  return found;
}

}  // namespace

bool is_builtin_excluded(std::string_view rel) {
  bool excluded = false;
  int index = 0;
  bool under_trunk = false;
  for_each_component(rel, [&](std::string_view component) {
    // Temporary names count at every depth, the two folder rules only at the top. ".trunk/out/x"
    // is excluded at its second component, whereas "a/.trunk/out" does not fall under that rule.
    excluded = is_internal_temp_name(component) || (index == 0 && component == ".TandemixUndo") ||
               (index == 1 && under_trunk && is_trunk_work_folder(component));
    // Set after the test, so that it speaks of the component before; at the second component it
    // falls back to false.
    under_trunk = index == 0 && component == ".trunk";
    ++index;
    return !excluded;
  });
  return excluded;
}

std::vector<std::string> load_ignore_patterns(const std::string& source_root,
                                              const std::vector<std::string>& given) {
  std::vector<std::string> patterns;
  const auto add = [&patterns](std::string_view raw) {
    const std::string_view pattern = trim(raw);
    // Tested after trimming, so an indented "# note" is a comment too, while "a#b" stays a
    // pattern. The text is copied, because the views into the file's content end with this
    // function.
    if (!pattern.empty() && pattern.front() != '#') patterns.emplace_back(pattern);
  };
  for (const std::string& pattern : given) add(pattern);

  // Missing, unreadable (a folder too) or not UTF-8: no patterns from the file, and no error.
  const auto content = read_whole_file(join_path(source_root, kIgnoreFileName));
  if (content && lossy_text(*content) == *content) {
    for (std::string_view line : file_lines(*content)) add(line);
  }
  return patterns;
}

bool matches_ignore_pattern(std::string_view rel, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return false;
  // The path gets the same conversion to valid text that the ignore file has to pass unchanged, so
  // both sides compare as UTF-8.
  std::string path = lossy_text(rel);
  for (char& c : path) {
    // "a\b" is compared as "a/b". Backslashes in the patterns are not changed.
    if (c == '\\') c = '/';
  }
  for (const std::string& pattern : patterns) {
    if (pattern_matches(pattern, path)) return true;
  }
  return false;
}

}  // namespace tandemix
