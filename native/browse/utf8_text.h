#pragma once
// Turning raw file-system bytes into the text the page receives.

#include <string>
#include <string_view>

namespace tandemix {

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text; each ill-formed sequence (maximal subpart) becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tandemix
