#pragma once
// Pictures for the page as data URLs.

#include <string>
#include <string_view>

namespace tandemix {

// The bytes in standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64(std::string_view bytes);

// "data:image/png;base64," followed by the PNG bytes in Base64.
std::string png_data_url(std::string_view png);

}  // namespace tandemix
