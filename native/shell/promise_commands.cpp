/*
 * Carries the page's requests about dragged-out files to the bridge and turns the outcome into a
 * command result. For a drop the bridge speaks first: on_promise_drop emits an event with the
 * drop's id, and the page sends that id back with its choice through resolve_promise_drop_command.
 * A bridge status other than TX_OK becomes a CommandError.
 */
#include "shell/promise_commands.h"

#include <nlohmann/json.hpp>

#include "bridge/bridge_strings.h"
#include "bridge/drag_icon.h"
#include "bridge/tx_bridge.h"
#include "platform/json_write.h"
#include "shell/startup.h"

namespace tandemix {

CommandResult drag_icon_path_command(const CommandArgs&, const CommandContext&) {
  Result<std::string> icon = bridge::drag_icon_file();
  if (!icon) return CommandError{icon.error().text()};
  return icon.value();
}

CommandResult start_promise_drag_command(const CommandArgs& args, const CommandContext&) {
  std::vector<std::string> paths = args.text_list("paths");
  if (paths.empty()) return CommandError{"no paths"};
  for (const std::string& path : paths) {
    // A C string ends at its first NUL, so a path holding one would reach the bridge cut short and
    // name another file.
    if (auto nul = bridge::nul_byte_error(path)) return CommandError{*nul};
  }
  bridge::CTexts texts(std::move(paths));
  char* err = nullptr;
  const std::int32_t status = tx_start_promise_drag(texts.data(), texts.count(), &err);
  if (status != TX_OK) return CommandError{bridge::take_bridge_string(err, status)};
  return nullptr;
}

CommandResult resolve_promise_drop_command(const CommandArgs& args, const CommandContext&) {
  const std::string action = args.text("action");
  std::int32_t number;
  // The match is exact: "Cancel" is refused before the id is read.
  if (action == "overwrite") number = TX_DROP_OVERWRITE;
  else if (action == "cancel") number = TX_DROP_CANCEL;
  else if (action == "keep_both") number = TX_DROP_KEEP_BOTH;
  else return CommandError{"invalid action: " + action};
  char* err = nullptr;
  const std::int32_t status = tx_resolve_promise(args.u64("id"), number, &err);
  if (status != TX_OK) return CommandError{bridge::take_bridge_string(err, status)};
  return nullptr;
}

void on_promise_drop(std::uint64_t id, const char* src, const char* dest) {
  AppHandle* app = app_handle();
  if (!src || !dest || !app) return;
  // ordered_json keeps id, src, dest in this order; plain json would sort dest first.
  app->emit_serialized("tandemix://promise-drop",
                       json_text(nlohmann::ordered_json{{"id", id}, {"src", src}, {"dest", dest}}));
}

}  // namespace tandemix
