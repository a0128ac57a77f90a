#pragma once
// Which of the shell's built-in operations a page may invoke: the permission sets of the shell's
// operation families and the one capability granted to the program's windows.

#include <string>
#include <string_view>
#include <vector>

namespace tandemix::config {

// One operation of the shell, e.g. {"window", "set_size"}.
struct Operation {
  std::string family;
  std::string operation;
  bool operator==(const Operation&) const = default;
};

// A family of shell operations and the operations its default permission set allows.
struct PermissionFamily {
  std::string name;
  std::vector<std::string> default_set;
};

// The grant record: pages of the program's own origin in windows whose label matches one of the
// glob patterns may invoke exactly the listed operations.
struct WindowCapability {
  std::string identifier;
  std::vector<std::string> windows;  // glob patterns over window labels
  bool local_origin_only = true;     // remote pages get nothing
  std::vector<Operation> allowed;    // each operation once
};

// The default permission sets of the shell's families and plugins, in catalogue order.
std::vector<PermissionFamily> permission_catalogue();

// The capability of the program's windows, resolved from the catalogue (duplicates merged).
WindowCapability window_capability();

// Glob match over the whole text: '*' matches any run of characters, '?' any one character.
bool glob_match(std::string_view pattern, std::string_view text);

// True when a window with this label may invoke family/operation; unlisted means refused.
bool capability_allows(const WindowCapability& capability, std::string_view label, std::string_view family,
                       std::string_view operation);

}  // namespace tandemix::config
