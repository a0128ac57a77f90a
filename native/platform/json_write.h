#pragma once
// JSON text for the page. Strings are bytes: well-formed UTF-8 is written as it is and every other
// byte as "\udcXX", the escape of its text form (platform/text.h), so a file name that is not
// UTF-8 reaches the page as exactly one JavaScript string and comes back as the same bytes.
// nlohmann's own writer cannot do this: it throws on such bytes or replaces them.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace tandemix {

// Appends `bytes` as one JSON string: the short escapes, \u00XX for other control characters,
// well-formed UTF-8 unchanged, "\udcXX" for each byte XX that is not part of it.
void append_json_string(std::string& out, std::string_view bytes);

// The JSON text of the value without white space, object keys in the value's own order; strings
// and keys as append_json_string writes them, numbers as nlohmann writes them.
std::string json_text(const nlohmann::json& value);
std::string json_text(const nlohmann::ordered_json& value);

// The same text laid out as nlohmann's dump(indent) lays it out (one member or item a line,
// `indent` blanks per level, empty containers as "[]" and "{}", no final line break), for
// settings files a person may read.
std::string json_text_indented(const nlohmann::ordered_json& value, int indent);

}  // namespace tandemix
