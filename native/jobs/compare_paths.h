#pragma once
// The test that keeps a comparison or a copy from writing into its own source.

#include <string>

#include "platform/io_error.h"

namespace tandemix {

// True when the target (existing or not; links resolved) equals the source folder or lies below
// it, compared component by component. False when the source is missing or is not a folder
// itself (a link to a folder is not one); other failures to read or resolve are errors.
Result<bool> target_inside_source(const std::string& source, const std::string& target);

}  // namespace tandemix
