#pragma once
// Unguessable text from the system's random source, for logins made for one use.

#include <cstddef>
#include <string>

namespace tandemix {

// 2 × `bytes` lower-case hexadecimal digits from getrandom(2).
std::string random_hex(std::size_t bytes);

}  // namespace tandemix
