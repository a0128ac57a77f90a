#pragma once
// Answering one command call from its table row: reading the arguments, running the body now
// (sync rows) or on the blocking pool (async rows), and turning every outcome into one answer.

#include <string>
#include <vector>

#include "core/command_row.h"
#include "core/invocation.h"

namespace tandemix {

// Answers the call for `row` exactly once, now (sync rows) or from a blocking-pool task (async
// rows). False, without answering, when `row` is null (the caller then says "not found").
bool dispatch_row(const CommandRow* row, Invocation invocation);

// `dispatch_row` for the row of `table` whose name equals the call's name byte for byte.
bool dispatch_from(const std::vector<CommandRow>& table, Invocation invocation);

// "command `<name>` failed unexpectedly: <message>", or the row's fixed text when it has one.
std::string abnormal_end_text(const CommandRow& row, const std::string& message);

}  // namespace tandemix
