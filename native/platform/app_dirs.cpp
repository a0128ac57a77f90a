#include "platform/app_dirs.h"

#include <cstdlib>

namespace tandemix {

std::optional<std::string> app_support_dir(const std::optional<std::string>& home_dir) {
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and must be ignored.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data_home && data_home[0] == '/') {
    base = data_home;
  } else if (home_dir && !home_dir->empty()) {
    base = *home_dir;
    if (base.back() != '/') base += '/';
    base += ".local/share";
  } else {
    return std::nullopt;
  }
  if (base.back() != '/') base += '/';
  return base + "Tandemix";
}

}  // namespace tandemix
