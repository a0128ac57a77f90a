#pragma once
// Reading the values of WebDAV properties, and percent-decoding one URL segment.
// Pure functions on text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tandemix::volumes {

// The text with ASCII letters lower-cased; every other byte stays, so positions are kept.
std::string ascii_lower(std::string_view text);

// The text without ASCII white space at either end.
std::string_view trim_ascii_space(std::string_view text);

// A getcontentlength value as an unsigned 64-bit number (optional leading "+").
std::optional<uint64_t> parse_content_length(std::string_view text);

// An HTTP date as Unix seconds, in any of the three forms HTTP readers accept ("Sun, 06 Nov 1994
// 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"); read by curl's
// date parser, which also takes the variants it knows (numeric zones, missing weekday).
std::optional<int64_t> parse_http_date(std::string_view text);

// A creationdate value, an RFC 3339 time, as Unix seconds (fraction dropped).
std::optional<int64_t> parse_creation_date(std::string_view text);

// "%XX" sequences replaced by their bytes; the text as received when the result is not UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace tandemix::volumes
