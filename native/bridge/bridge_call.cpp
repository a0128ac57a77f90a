#include "bridge/bridge_call.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>

namespace tandemix::bridge {

char* heap_copy(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

std::int32_t finish(const Outcome& outcome, char** err) {
  if (outcome.status != 0 && err) {
    const bool readable = outcome.message &&
                          g_utf8_validate(outcome.message->data(),
                                          static_cast<gssize>(outcome.message->size()), nullptr);
    *err = heap_copy(readable ? *outcome.message : std::string("unknown error"));
  }
  return outcome.status;
}

}  // namespace tandemix::bridge
