#pragma once
// The preview commands that go through the desktop bridge: a file's icon for the pane's icon
// column, and the preview window for Space and F3.

#include <cstdint>

#include "core/command_body.h"

namespace tandemix {

// read_file_icon {path, size} -> PNG data URL of the icon at icon_edge(size) pixels; the bridge's
// message, "error <status>" without one, or "empty icon".
CommandResult read_file_icon_command(const CommandArgs& args, const CommandContext& context);

// quick_look {path} -> null: shows the preview window for the tilde-expanded path, or hides it.
CommandResult quick_look_command(const CommandArgs& args, const CommandContext& context);

// The edge an icon request for `size` pixels gets: 0 means 32, and no edge exceeds 512.
std::int32_t icon_edge(std::uint32_t size);

// Tests only: the bridge functions the two commands call.
struct IconBridgeCalls {
  std::int32_t (*file_icon_png)(const char* path, std::int32_t size, std::uint8_t** png, std::int32_t* len,
                                char** err);
  void (*quick_look)(const char* const* paths, std::int32_t count);
};

// Tests only: replaces the calls above for the whole process while in scope (not nestable).
class ScopedIconBridgeCalls {
 public:
  explicit ScopedIconBridgeCalls(const IconBridgeCalls& calls);
  ~ScopedIconBridgeCalls();
  ScopedIconBridgeCalls(const ScopedIconBridgeCalls&) = delete;
  ScopedIconBridgeCalls& operator=(const ScopedIconBridgeCalls&) = delete;

 private:
  IconBridgeCalls saved_;
};

}  // namespace tandemix
