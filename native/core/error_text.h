#pragma once
// The forms a failure takes when it crosses to the page: a key with arguments, one of the five
// markers, or a sentence ("path: error"). The typed error itself lives in platform/io_error.h.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/io_error.h"

namespace tandemix {

// Separates a key from each of its arguments (U+001F, the unit separator).
inline constexpr char kUnitSeparator = '\x1f';

// Keys the native half forms itself.
inline constexpr std::string_view kKeyExists = "err.exists";
inline constexpr std::string_view kKeyPathInvalidChar = "err.path.invalidChar";
inline constexpr std::string_view kKeyPathForbidden = "err.path.forbidden";
inline constexpr std::string_view kKeyPathNotAbsolute = "err.path.notAbsolute";

// Replacement shown wherever a password or secret would appear in a message.
inline constexpr std::string_view kMaskedSecret = "[geschützt]";

// One argument of a key text: a text as it stands, or a number written in decimal.
class KeyArg {
 public:
  KeyArg(std::string_view text) : text_(text) {}          // NOLINT: implicit by design
  KeyArg(const std::string& text) : text_(text) {}        // NOLINT
  KeyArg(const char* text) : text_(text) {}               // NOLINT
  template <class N, std::enable_if_t<std::is_integral_v<N> && !std::is_same_v<N, bool> &&
                                          !std::is_same_v<N, char>, int> = 0>
  KeyArg(N number) : text_(std::to_string(number)) {}     // NOLINT
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The key, then U+001F before each argument; nothing follows the last argument.
std::string key_text(std::string_view key, std::initializer_list<KeyArg> args = {});

// The failure markers the page looks for before anything else.
enum class Marker { TimeMachineProtected, NetworkBusy, UndoUnavailable, NeedsAdmin, NetworkDeleteDirect };

// The marker exactly as the page expects it, e.g. "TIMEMACHINE_PROTECTED\x1f" or "NEEDS_ADMIN: ".
std::string_view marker_prefix(Marker marker);

// The marker followed by its one detail (a path or a system error's text).
std::string marker_text(Marker marker, std::string_view detail);

// "<path>: <error>", the form of a text that names a failing path. The path keeps its bytes (the
// JSON writer sends what is not UTF-8 as escapes), but a NUL shows as U+2400: no error text
// carries a raw NUL.
std::string path_error_text(std::string_view path, std::string_view error);

// "<path>: <the error's text>"; the error's own path is not used.
std::string path_error_text(std::string_view path, const IoError& error);

// The text with every occurrence of the secret replaced by "[geschützt]"; an empty secret
// replaces nothing.
std::string mask_secret(std::string_view text, std::string_view secret);

}  // namespace tandemix
