#pragma once
// The one handler the web-view shell calls for every command call from a page.

#include "core/invocation.h"

namespace tandemix {

// What the shell calls for each call; passes it on to `dispatch_command`.
bool invoke_handler(Invocation invocation);

// Finds the command in the program's table by its exact name and answers the call exactly once.
// False, without answering, for an unknown name: the shell then rejects with
// "Command <name> not found".
bool dispatch_command(Invocation invocation);

}  // namespace tandemix
