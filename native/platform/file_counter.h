#pragma once
// The one process-wide counter that numbers the program's own files in its support folders
// (askpass scripts, batch files, control sockets, cached objects), so that two of them never
// share a name within one run.

#include <cstdint>

namespace tandemix {

// The next value: 1 on the first call, then counting up; any thread.
std::uint64_t next_file_counter();

}  // namespace tandemix
