#pragma once
// The errors the copy passes between its layers: the cancellation, and an entry's error with
// the path of the folder level it passed through.

#include <string_view>

#include "platform/io_error.h"

namespace tandemix {

// The interrupted error "cancelled" that a copy answers once its run's cancel flag is set.
IoError cancelled_error();

// True only for that error; an EINTR from the system is an ordinary failure.
bool is_cancellation(const IoError& error);

// "<path>: <error's text>", keeping the error's kind.
IoError prefix_entry_error(std::string_view path, const IoError& error);

}  // namespace tandemix
