#pragma once
// The temporary names under which packing and unpacking build their result beside the target:
// ".<name>.tandemix-<pid>-<n>.inprogress", with n from one counter for the whole process, so
// that concurrent runs never try the same name twice.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix {

// The temporary name for the target name and counter value.
std::string zip_temp_name(std::string_view target_name, std::uint64_t counter);

// The next value of the process-wide counter (starts at 0).
std::uint64_t next_zip_temp_counter();

// Creates the item with `create` (which must fail with EEXIST when the name is taken and answer
// errno otherwise) under the next free temporary name in `folder`; up to 1000 names are tried.
// The error carries the system's text, or "keine freie temporäre Zieldatei gefunden".
Result<std::string> create_zip_temp(const std::string& folder, std::string_view target_name,
                                    const std::function<int(const std::string& path)>& create);

}  // namespace tandemix
