/*
 * Escapes text for AppleScript string literals and puts the program's name before its start
 * errors.
 */
#include "browse/applescript_text.h"

#include "core/error_text.h"

namespace tandemix {

Result<std::string> escape_applescript_string(std::string_view text) {
  // The explicit length 3 keeps the NUL in the search set; without it the set would end before
  // that character.
  if (text.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) {
    return IoError::own(IoErrorKind::InvalidInput, std::string(kKeyPathInvalidChar));
  }
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string osascript_spawn_error_text(const IoError& error) { return "osascript: " + error.text(); }

Result<ChildOutcome> map_osascript_spawn_error(Result<ChildOutcome> run) {
  if (run.ok()) return run;
  return IoError::own(run.error().kind, osascript_spawn_error_text(run.error()));
}

}  // namespace tandemix
