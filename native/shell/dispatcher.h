#pragma once
// The one handler the web-view shell calls for every command call from a page.

#include <vector>

#include "shell/command_table.h"
#include "webview/invocation.h"

namespace tandemix {

// What the shell calls for each call; passes it on to `dispatch_command`.
bool invoke_handler(webview::Invocation invocation);

// Finds the command by its exact name and answers the call exactly once, now (sync rows) or
// from a blocking-pool task (async rows). False, without answering, for an unknown name: the
// shell then rejects with "Command <name> not found".
bool dispatch_command(webview::Invocation invocation);

// `dispatch_command` over another table (tests use tables of their own).
bool dispatch_from(const std::vector<CommandRow>& table, webview::Invocation invocation);

// "command `<name>` failed unexpectedly: <message>", or the row's fixed text when it has one.
std::string abnormal_end_text(const CommandRow& row, const std::string& message);

}  // namespace tandemix
