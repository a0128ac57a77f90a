#pragma once
// One row of a command table: name, arguments in order, mode, body and the fixed text for a task
// that ends abnormally. The program's table lives at the top (shell); tests build their own.

#include <string_view>
#include <vector>

#include "core/command_args.h"
#include "core/command_body.h"

namespace tandemix {

enum class CommandMode {
  Sync,   // runs on the main thread during the call
  Async,  // returns at once; one blocking-pool task reads the arguments, works and answers
};

struct CommandRow {
  std::string_view name;
  std::vector<ArgSpec> args;  // read in this order; the first failure answers the call
  CommandMode mode;
  CommandBody body;
  const char* abnormal_end = nullptr;  // fixed answer when the body ends in an exception
};

}  // namespace tandemix
