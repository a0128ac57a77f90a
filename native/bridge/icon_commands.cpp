/*
 * Carries out the two preview commands by calling the bridge through a table of function pointers
 * that tests can swap. Both expand the tilde first and then check for a NUL byte, because the
 * bridge takes C strings and would see only the part before it. The icon command also owns the
 * malloc'd PNG and frees it on each way out.
 */
#include "bridge/icon_commands.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bridge/bridge_strings.h"
#include "bridge/tx_bridge.h"
#include "core/data_url.h"
#include "core/path_functions.h"

namespace tandemix {
namespace {

constexpr std::uint32_t kDefaultIconEdge = 32;
constexpr std::uint32_t kMaxIconEdge = 512;  // an icon's bitmap grows with the square of its edge

// Replaced only by tests, before any command runs.
IconBridgeCalls& calls() {
  static IconBridgeCalls current{tx_file_icon_png, tx_quick_look};
  return current;
}

}  // namespace

std::int32_t icon_edge(std::uint32_t size) {
  // The limit is applied while the value is still unsigned, so 4294967295 becomes 512 and not a
  // negative number in the cast.
  return static_cast<std::int32_t>(size == 0 ? kDefaultIconEdge : std::min(size, kMaxIconEdge));
}

CommandResult read_file_icon_command(const CommandArgs& args, const CommandContext&) {
  const std::string path = expand_tilde(args.text("path"));
  if (auto nul = bridge::nul_byte_error(path)) return CommandError{*nul};
  std::uint8_t* png = nullptr;
  std::int32_t length = 0;
  char* err = nullptr;
  const std::int32_t status = calls().file_icon_png(path.c_str(), icon_edge(args.u32("size")), &png, &length, &err);
  if (status != TX_OK) {
    std::free(png);
    return CommandError{bridge::take_bridge_string(err, status)};
  }
  std::free(err);
  // A status of TX_OK is not enough: without bytes there is no image to put into a data URL.
  if (!png || length <= 0) {
    std::free(png);
    return CommandError{"empty icon"};
  }
  const std::string bytes(reinterpret_cast<const char*>(png), static_cast<std::size_t>(length));
  std::free(png);
  return png_data_url(bytes);
}

CommandResult quick_look_command(const CommandArgs& args, const CommandContext&) {
  const std::string path = expand_tilde(args.text("path"));
  if (auto nul = bridge::nul_byte_error(path)) return CommandError{*nul};
  const char* paths[] = {path.c_str()};
  calls().quick_look(paths, 1);
  return nullptr;
}

// The current table is copied into saved_ before it is overwritten, which lets the destructor put
// it back.
ScopedIconBridgeCalls::ScopedIconBridgeCalls(const IconBridgeCalls& replacement) : saved_(calls()) {
  calls() = replacement;
}

ScopedIconBridgeCalls::~ScopedIconBridgeCalls() { calls() = saved_; }

}  // namespace tandemix
