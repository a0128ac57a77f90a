#pragma once
// Internals of child processes: starting a child with clean descriptors and signal state,
// and watching it to its end.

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

// Starts the child detached (see start_detached): streams on /dev/null, a session of its own.
Result<pid_t> spawn_detached(const ChildRequest& request);

// Reads, writes and watches the child until it has ended and its output is closed (or a short
// grace has passed); `kill_request` is a second cancel flag (a handle's own); once
// `stop_collecting` is set, output that is not handed to a line handler is dropped.
ChildOutcome supervise(Spawned& child, const ChildRequest& request,
                       const std::atomic<bool>* kill_request = nullptr,
                       const std::atomic<bool>* stop_collecting = nullptr);

// Waits for `pid` on a thread of its own so that it leaves no zombie behind.
void reap_in_background(pid_t pid);

}  // namespace tandemix::child_detail
