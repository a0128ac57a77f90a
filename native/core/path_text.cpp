/*
 * These helpers walk text by byte offset and mostly return views into the caller's string, which
 * must outlive the result. Decoding reports how many bytes it used, so a loop can always advance,
 * even over ill-formed input.
 */
#include "core/path_text.h"

namespace tandemix {

Utf8Char decode_utf8_multibyte(std::string_view text, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  // Values from 0x110000 lie above every Unicode scalar value, so a stray 0xFF becomes 0x1100FF
  // and never equals a real character.
  const Utf8Char invalid_one{0x110000u + b0, 1, false};
  std::size_t need;
  std::uint32_t value;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte (Unicode table 3-7)
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, value = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, value = b0 & 0x0Fu;
    // The narrower second-byte ranges shut out overlong forms (E0, F0), surrogates (ED) and values
    // above 0x10FFFF (F4).
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, value = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return invalid_one;
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < need; ++k) {
    if (pos + length >= text.size()) return {invalid_one.value, length, false};
    const auto b = static_cast<unsigned char>(text[pos + length]);
    // The offending byte is not counted: E2 82 41 gives length 2, and "A" is decoded next.
    if (b < lo || b > hi) return {invalid_one.value, length, false};
    value = (value << 6) | (b & 0x3Fu);
    ++length;
    lo = 0x80, hi = 0xBF;
  }
  return {value, length, true};
}

std::string_view name_prefix(std::string_view name, std::size_t max_bytes) {
  if (max_bytes >= name.size()) return name;
  std::size_t keep = max_bytes;
  if (is_valid_utf8(name)) {
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  return name.substr(0, keep);
}

std::string join_path(std::string_view base, std::string_view name) {
  std::string out(base);
  // An empty base gets no slash, which would turn a relative name into an absolute path.
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

std::optional<PathSplit> split_last_component(std::string_view path) {
  std::size_t end = path.size();
  while (true) {
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return std::nullopt;  // the root or the empty path
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view name = path.substr(start, end - start);
    if (name == "." && start > 0) {  // "a/./b" is "a/b"; only a leading "." counts
      end = start;
      continue;
    }
    if (name == "." || name == "..") return std::nullopt;
    std::size_t parent_end = start;
    while (parent_end > 1 && path[parent_end - 1] == '/') --parent_end;
    return PathSplit{path.substr(0, parent_end), name, start};
  }
}

IoError nul_byte_error() { return IoError::own(IoErrorKind::InvalidInput, "Pfad enthält ein Nullbyte"); }

}  // namespace tandemix
