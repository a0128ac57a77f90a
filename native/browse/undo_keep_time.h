#pragma once
// How long a local deletion stays undoable: ten minutes. A test run of the whole program may
// shorten it at start, so that it can watch the end of the undo time happen.

#include <chrono>

namespace tandemix {

std::chrono::seconds undo_keep_time();

// Sets the time for the rest of the process; only the start-up calls it, before any window.
void set_undo_keep_time(std::chrono::seconds time);

}  // namespace tandemix
