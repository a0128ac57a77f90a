#pragma once
// Reading JSON text from the page. The page writes a file name that is not UTF-8 with lone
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
std::optional<nlohmann::json> read_json_text(std::string_view text);

}  // namespace tandemix
