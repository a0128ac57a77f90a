#pragma once
// Internals of child_process: starting a child with clean descriptors and signal state.

#include <sys/types.h>

#include "platform/child_process.h"

namespace tandemix::child_detail {

// A started child and the parent's ends of its pipes (non-blocking, close-on-exec; -1 if none).
struct Spawned {
  pid_t pid = -1;
  int input = -1;   // writes to the child's standard input
  int out = -1;     // reads its standard output
  int err = -1;     // reads its standard error
  int pidfd = -1;   // readable once the child has ended; -1 when the kernel offers none
};

// Starts the child: only descriptors 0-2, default signal dispositions, empty signal mask.
// Fails with the error of the start (exec included) or when the request is malformed.
Result<Spawned> spawn(const ChildRequest& request);

// Waits for `pid` on a thread of its own so that it leaves no zombie behind.
void reap_in_background(pid_t pid);

}  // namespace tandemix::child_detail
