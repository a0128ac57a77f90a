#pragma once
// What a two-way comparison reads of a path that both sides list: its kind and its time.

#include <cstdint>
#include <string>

#include "platform/io_error.h"

namespace tandemix {

struct EntryKindAndTime {
  bool is_dir = false;
  std::int64_t mtime = 0;  // whole seconds since the Unix epoch
};

// The kind and modification time of the path, links followed (what a copy would take).
Result<EntryKindAndTime> entry_kind_and_mtime(const std::string& path);

}  // namespace tandemix
