#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks), by libsodium.

#include <optional>
#include <string>
#include <string_view>

namespace tandemix {

// The bytes in Base64.
std::string base64_encode(std::string_view bytes);

// The bytes a whole Base64 text stands for; characters in `skipped` (such as "\r\n") may stand
// anywhere between the groups. None when any other character, a missing or wrong padding, or
// leftover bits make the text invalid.
std::optional<std::string> base64_decode(std::string_view text, std::string_view skipped = {});

}  // namespace tandemix
