#pragma once
// The answer of a command that returns nothing: null, or its error text.

#include <optional>
#include <string>

#include "core/command_body.h"

namespace tandemix {

// Null on success (no error), else the error text for the page.
inline CommandResult null_or_error(const std::optional<std::string>& error) {
  if (error) return CommandError{*error};
  return nullptr;
}

}  // namespace tandemix
