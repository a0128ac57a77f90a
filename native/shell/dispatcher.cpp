/*
 * Looks up a call's name in the command table and passes the row on together with the call.
 */
#include "shell/dispatcher.h"

#include <utility>

#include "core/command_dispatch.h"
#include "shell/command_table.h"

namespace tandemix {

bool dispatch_command(Invocation invocation) {
  const CommandRow* row = find_command(invocation.name);
  // The lookup comes first because the move may empty the name.
  return dispatch_row(row, std::move(invocation));
}

bool invoke_handler(Invocation invocation) { return dispatch_command(std::move(invocation)); }

}  // namespace tandemix
