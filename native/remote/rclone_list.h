#pragma once
// rclone's JSON listing ("lsjson") read into its own records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"

namespace tandemix::remote {

// One element of the listing; other keys rclone prints are ignored.
struct RcloneListEntry {
  std::string path;                       // `Path`: relative to the listed location
  std::string name;                       // `Name`
  std::int64_t size = 0;                  // `Size`: -1 for folders and unknown sizes
  std::optional<std::string> mod_time;    // `ModTime`, RFC 3339
  bool is_dir = false;                    // `IsDir`
};

// The entries in the order printed; the literal null is an empty listing. Anything else (not
// JSON, another value, an element that is no object, a missing `Path` or `Name`, a wrong type,
// data after the array) fails with `message`, ": " and the reader's description of the fault.
Result<std::vector<RcloneListEntry>> parse_rclone_list(std::string_view output, std::string_view message);

}  // namespace tandemix::remote
