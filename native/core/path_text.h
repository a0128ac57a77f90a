#pragma once
// Small pieces of path text handling shared by the path and file functions: joining, the last
// component, UTF-8 characters, and the refusal of paths that hold a NUL byte.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/text.h"

namespace tandemix {

// One character of UTF-8 text: its scalar value, or 0x110000 + the first byte when the bytes
// are ill-formed (then `length` spans the ill-formed subpart, at least one byte).
struct Utf8Char {
  std::uint32_t value;
  std::size_t length;
  bool valid;
};

// The character that starts at byte `pos` (< text.size()) with a lead byte of 0x80 or above.
Utf8Char decode_utf8_multibyte(std::string_view text, std::size_t pos);

// The character that starts at byte `pos` (< text.size()); ASCII without a call.
inline Utf8Char next_utf8_char(std::string_view text, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return {b0, 1, true};
  return decode_utf8_multibyte(text, pos);
}

// The bytes as UTF-8 text, each ill-formed subpart replaced by U+FFFD (platform/text.h).
inline std::string lossy_text(std::string_view bytes) { return lossy_utf8(bytes); }

// At most the first `max_bytes` bytes of a name, fewer where the cut would split a UTF-8 character
// (a name that is not UTF-8 is cut at the byte). Used where a name must give way to a suffix.
std::string_view name_prefix(std::string_view name, std::size_t max_bytes);

// base + "/" + name, without doubling a "/" that ends base.
std::string join_path(std::string_view base, std::string_view name);

// Where the last component of a path stands. Repeated "/" and "." components (other than a
// leading ".") do not count; a trailing "/" forms no component.
struct PathSplit {
  std::string_view parent;  // a prefix of the path: "" for a bare name, "/" below the root
  std::string_view name;
  std::size_t name_offset;  // where `name` starts in the path
};

// The parent and last component; none for the root, the empty path, "." and a path ending in "..".
std::optional<PathSplit> split_last_component(std::string_view path);

// The error for a path that holds a NUL byte: invalid input, "Pfad enthält ein Nullbyte".
IoError nul_byte_error();

// True when the path holds a NUL byte, which the system would silently cut the path at.
inline bool has_nul_byte(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace tandemix
