/*
 * Names the type whose state is missing on standard error, then aborts without returning.
 */
#include <cstdio>
#include <cstdlib>

#include "webview/invocation.h"

namespace tandemix::webview {

void ManagedState::fail_unregistered(const char* type_name) {
  std::fprintf(stderr, "state not managed for type %s; register it before the application runs\n",
               type_name);
  std::abort();
}

}  // namespace tandemix::webview
