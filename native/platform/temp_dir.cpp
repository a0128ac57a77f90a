/*
 * Returns the first non-empty environment variable in list order, read afresh on each call.
 */
#include "platform/temp_dir.h"

#include <cstdlib>

namespace tandemix {

std::string temp_dir() {
  for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "/tmp";
}

}  // namespace tandemix
