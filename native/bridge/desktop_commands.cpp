/*
 * Turns command arguments into calls of the C bridge, and its statuses and strings back into JSON
 * or a CommandError. Nothing is kept between commands. Texts are checked for NUL bytes before they
 * cross, since a C string would end at the first one.
 */
#include "bridge/desktop_commands.h"

#include "bridge/bridge_strings.h"
#include "bridge/tx_bridge.h"
#include "config/app_context.h"
#include "core/path_functions.h"

namespace tandemix {

CommandResult app_version_command(const CommandArgs&, const CommandContext&) {
  return std::string(config::app_version());
}

CommandResult set_dock_badge_command(const CommandArgs& args, const CommandContext&) {
  const auto label = args.optional_text("label");
  if (!label || label->empty()) {
    tx_set_dock_badge(nullptr);
  } else if (!bridge::nul_byte_error(*label)) {
    tx_set_dock_badge(label->c_str());
  }
  return nullptr;
}

CommandResult clipboard_write_files_command(const CommandArgs& args, const CommandContext&) {
  const auto paths = args.text_list("paths");
  if (paths.empty()) return CommandError{"no paths"};
  std::vector<std::string> expanded;
  for (const std::string& path : paths) {
    expanded.push_back(expand_tilde(path));
    // Checked after the tilde is expanded, so the text tested is the one handed over; a bad path
    // anywhere in the list fails the command before the clipboard is touched.
    if (auto nul = bridge::nul_byte_error(expanded.back())) return CommandError{*nul};
  }
  bridge::CTexts texts(std::move(expanded));
  char* err = nullptr;
  const std::int32_t status = tx_clipboard_write_files(texts.data(), texts.count(), &err);
  if (status != TX_OK) return CommandError{bridge::take_bridge_string(err, status)};
  return nullptr;
}

CommandResult clipboard_read_files_command(const CommandArgs&, const CommandContext&) {
  char** paths = nullptr;
  char* err = nullptr;
  const std::int32_t count = tx_clipboard_read_files(&paths, &err);
  // One return value carries both answers: zero or more is the number of paths, below zero is the
  // failure status.
  if (count < 0) return CommandError{bridge::take_bridge_string(err, count)};
  // Made an array at once, so that no files answer [] and not null.
  nlohmann::json answer = nlohmann::json::array();
  for (std::string& path : bridge::take_bridge_texts(paths, count)) answer.push_back(std::move(path));
  return answer;
}

}  // namespace tandemix
