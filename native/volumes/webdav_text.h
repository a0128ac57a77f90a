#pragma once
// Reading values out of a WebDAV PROPFIND answer, and percent-decoding one URL segment.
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

// The trimmed text between the first ">" after the first occurrence of `name` (both compared in
// ASCII lower case, so namespace prefixes and letter case do not matter) and the next "<".
std::optional<std::string> find_xml_element_text(std::string_view xml, std::string_view name);

// The getcontentlength value as an unsigned 64-bit number (optional leading "+").
std::optional<uint64_t> extract_content_length(std::string_view xml);

// The getlastmodified value, an HTTP date ("Tue, 15 Nov 1994 12:45:26 GMT"), as Unix seconds.
std::optional<int64_t> extract_last_modified(std::string_view xml);

// The creationdate value, an RFC 3339 time, as Unix seconds (fraction dropped).
std::optional<int64_t> extract_creation_date(std::string_view xml);

// "%XX" sequences replaced by their bytes; the text as received when the result is not UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace tandemix::volumes
