#pragma once
// Pictures for the page as data URLs.

#include <string>
#include <string_view>

namespace tandemix {

// "data:image/png;base64," followed by the PNG bytes in Base64.
std::string png_data_url(std::string_view png);

}  // namespace tandemix
