#pragma once
// Reading JSON text from the page and from our own writer. The page writes a file name that is not UTF-8 with lone
// surrogates, which JSON.stringify sends as "\udcXX" escapes; nlohmann's reader rejects those,
// so messages are read here instead.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace tandemix {

// The value of JSON text (RFC 8259, nothing but white space around it). A "\uXXXX" escape of a
// surrogate that is not half of a pair becomes the surrogate's 3-byte generalized UTF-8 form, so
// "\udce9" gives the text form of the byte E9 (platform/text.h); every other string is UTF-8.
// Numbers read as nlohmann reads them (unsigned, signed, else floating). None for anything that
// is not JSON, raw bytes that are not UTF-8, a number beyond a double, or nesting deeper than 512.
// A key that occurs twice in one object is kept once, its value replaced by a marker that no JSON
// text can produce (is_duplicate_key), so that the reader of the object can refuse it by name.
std::optional<nlohmann::json> read_json_text(std::string_view text);

// Whether the value stands for a key that was given more than once (see read_json_text).
bool is_duplicate_key(const nlohmann::json& value);

// The value of JSON text written by json_text (platform/json_write.h): as read_json_text, then
// every string and key turned back into the bytes it stands for (text_to_bytes). None when the
// text is not JSON or a string is no text form of bytes.
std::optional<nlohmann::json> read_json_bytes(std::string_view text);

}  // namespace tandemix
