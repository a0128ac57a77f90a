/*
 * Makes a symbolic link with symlink(), or a Finder alias by running a generated AppleScript
 * through osascript. Both ways expand the tilde, refuse a link path that already has an entry, and
 * return nothing on success or a text on failure. For an alias, the path is split and the texts
 * are checked and escaped before the child process starts, because they become part of the
 * script's source.
 */
#include "browse/links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "browse/applescript_text.h"
#include "core/error_text.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/child_process.h"

namespace tandemix {
namespace {

// Any entry at the path, a dangling link included.
bool entry_exists(const std::string& path) {
  struct stat st {};
  // stat() follows a link and fails on a dangling one; lstat() sees the link itself. When both
  // fail for another reason, such as a missing parent, the answer is also false and the later call
  // reports the error.
  return stat(path.c_str(), &st) == 0 || lstat(path.c_str(), &st) == 0;
}

std::string trim(const std::string& text) {
  constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kWhiteSpace);
  // Text of nothing but white space ends here; substr() with npos as its start would throw.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

}  // namespace

std::optional<std::string> create_symlink(const std::string& given_target, const std::string& given_link) {
  const std::string target = expand_tilde(given_target), link_path = expand_tilde(given_link);
  // c_str() ends at the first NUL byte, so such a path would create a link with a shortened name
  // or target.
  if (has_nul_byte(target) || has_nul_byte(link_path)) return path_error_text(link_path, nul_byte_error());
  if (entry_exists(link_path)) return key_text(kKeyExists, {link_path});
  // If an entry appears after the check above, symlink() fails instead of replacing it, and the
  // system's text is returned.
  if (symlink(target.c_str(), link_path.c_str()) != 0) return path_error_text(link_path, os_error_text(errno));
  return std::nullopt;
}

std::string finder_alias_script(const std::string& target, const std::string& folder, const std::string& name) {
  return "tell application \"Finder\"\n"
         "set theTarget to POSIX file \"" + target + "\" as alias\n"
         "set theFolder to POSIX file \"" + folder + "\" as alias\n"
         "set newAlias to make new alias file at theFolder to theTarget\n"
         "set name of newAlias to \"" + name + "\"\n"
         "end tell";
}

std::optional<std::string> create_finder_alias(const std::string& given_target, const std::string& given_link) {
  const std::string target = expand_tilde(given_target), link_path = expand_tilde(given_link);
  // A path with a NUL byte skips this test, which would otherwise look at the shortened path.
  if (!has_nul_byte(link_path) && entry_exists(link_path)) return key_text(kKeyExists, {link_path});
  const std::optional<PathSplit> split = split_last_component(link_path);
  if (!split || split->parent.empty()) return std::string("Ungültiges Ziel");
  // A name that lossy_text changes, such as "d\xE9", would give the alias a different name from
  // the one asked for.
  if (lossy_text(split->name) != split->name) return std::string("Ungültiger Name");
  std::string escaped[3];
  // In the order of finder_alias_script's parameters: target, folder, name.
  const std::string texts[3] = {lossy_text(target), lossy_text(split->parent), std::string(split->name)};
  for (int i = 0; i < 3; ++i) {
    Result<std::string> safe = escape_applescript_string(texts[i]);
    if (!safe) return safe.error().text();
    escaped[i] = std::move(safe.value());
  }
  Result<ChildRequest> request =
      request_for(Program::Osascript, {"-e", finder_alias_script(escaped[0], escaped[1], escaped[2])});
  // A request that could not be built takes the same route as a failed start, so both errors pass
  // through map_osascript_spawn_error.
  Result<ChildOutcome> outcome =
      map_osascript_spawn_error(request ? run_child(std::move(request.value())) : Result<ChildOutcome>(request.error()));
  if (!outcome) return outcome.error().text();
  if (!outcome.value().succeeded()) {
    return "Alias-Erstellung fehlgeschlagen: " + trim(lossy_text(outcome.value().err));
  }
  return std::nullopt;
}

}  // namespace tandemix
