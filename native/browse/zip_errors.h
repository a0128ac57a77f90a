#pragma once
// The texts of ZIP failures: the reader's and writer's errors in the four forms the page knows
// ("invalid Zip archive: …", "unsupported Zip archive: …", "i/o error: …", "Invalid checksum").

#include <string>

#include <zip.h>

namespace tandemix {

// The text of a libzip error.
std::string zip_error_text(const zip_error_t& error);

// The same for an error code pair as zip_open and zip_fdopen report it.
std::string zip_error_text(int zip_code, int system_code);

}  // namespace tandemix
