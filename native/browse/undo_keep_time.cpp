/*
 * Keeps the undo time in seconds in one process-wide atomic, shared by the setter and all readers.
 */
#include "browse/undo_keep_time.h"

#include <atomic>

namespace tandemix {
namespace {

std::atomic<long long> g_keep_seconds{600};

}  // namespace

std::chrono::seconds undo_keep_time() { return std::chrono::seconds(g_keep_seconds.load()); }

void set_undo_keep_time(std::chrono::seconds time) { g_keep_seconds.store(time.count()); }

}  // namespace tandemix
