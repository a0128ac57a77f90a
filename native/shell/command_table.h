#pragma once
// The table of every command the page can call: name, arguments in order, mode, the fixed text
// for a task that ends abnormally, and the body. Its names and keys are the page's contract.

#include <string_view>
#include <vector>

#include "core/command_row.h"

namespace tandemix {

// The 78 commands in table order.
const std::vector<CommandRow>& command_table();

// The row whose name equals `name` byte for byte, or null.
const CommandRow* find_command(std::string_view name);

}  // namespace tandemix
