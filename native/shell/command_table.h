#pragma once
// The table of every command the page can call: name, arguments in order, mode, the fixed text
// for a task that ends abnormally, and the body. Its names and keys are the page's contract.

#include <string_view>
#include <vector>

#include "shell/command_args.h"
#include "shell/command_body.h"

namespace tandemix {

enum class CommandMode {
  Sync,   // runs on the main thread during the call
  Async,  // returns at once; one blocking-pool task reads the arguments, works and answers
};

struct CommandRow {
  std::string_view name;
  std::vector<ArgSpec> args;  // read in this order; the first failure answers the call
  CommandMode mode;
  CommandBody body;                    // empty: not built yet (answers "not available yet")
  const char* abnormal_end = nullptr;  // fixed answer when the body ends in an exception
};

// The 78 commands in table order.
const std::vector<CommandRow>& command_table();

// The row whose name equals `name` byte for byte, or null.
const CommandRow* find_command(std::string_view name);

// Whether the row's body is still the interim one.
inline bool is_interim(const CommandRow& row) { return !row.body; }

}  // namespace tandemix
