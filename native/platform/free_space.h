#pragma once
// How much room a volume has left for this process.

#include <cstdint>
#include <string>

#include "platform/io_error.h"

namespace tandemix {

// The bytes an unprivileged writer may still put on the volume that holds `path` (the
// blocks kept back for root do not count).
Result<std::uint64_t> free_bytes_for_user(const std::string& path);

}  // namespace tandemix
