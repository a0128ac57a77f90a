#pragma once
// Turning bytes from outside (program output, file names) into text.

#include <string>
#include <string_view>

namespace tandemix {

// The bytes as UTF-8; each ill-formed sequence (its maximal valid prefix, or one stray byte)
// becomes U+FFFD. Overlong forms, surrogates and values above U+10FFFF count as ill-formed.
std::string lossy_utf8(std::string_view bytes);

}  // namespace tandemix
