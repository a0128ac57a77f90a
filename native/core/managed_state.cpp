/*
 * Ends a look-up of unregistered state by printing the type's name to stderr and aborting.
 */
#include <cstdio>
#include <cstdlib>

#include "core/invocation.h"

namespace tandemix {

void ManagedState::fail_unregistered(const char* type_name) {
  std::fprintf(stderr, "state not managed for type %s; register it before the application runs\n",
               type_name);
  std::abort();
}

}  // namespace tandemix
