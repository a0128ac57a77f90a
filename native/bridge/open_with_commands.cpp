/*
 * Checks the arguments of the open-with commands, passes them to the tx_ C functions and turns the
 * status and strings that come back into a CommandResult. A failing status becomes a CommandError
 * with the bridge's text; success becomes null, a path or a list of records. Strings received on
 * success are owned here and released with std::free. No state is kept between calls.
 */
#include "bridge/open_with_commands.h"

#include <cstdlib>
#include <memory>

#include "bridge/bridge_strings.h"
#include "bridge/tx_bridge.h"
#include "platform/json_read.h"
#include "platform/json_write.h"

namespace tandemix {

namespace {

// The bridge's list read back as OpenWithApp records, keys in the order of the record; the
// JSON reader's complaint about anything of another shape.
CommandResult open_with_records(const std::string& json) {
  const std::optional<nlohmann::json> list = read_json_bytes(json);
  if (!list || !list->is_array()) return CommandError{"invalid type: expected a sequence of OpenWithApp records"};
  nlohmann::ordered_json records = nlohmann::ordered_json::array();
  for (const nlohmann::json& app : *list) {
    // Keys are tried in this order and the first one absent is named, so an element that is no
    // object, such as 5, is reported as missing "name".
    for (const char* key : {"name", "path", "isDefault"}) {
      if (!app.is_object() || !app.contains(key)) return CommandError{std::string("missing field `") + key + "`"};
    }
    if (!app["name"].is_string() || !app["path"].is_string() || !app["isDefault"].is_boolean()) {
      return CommandError{"invalid type: an OpenWithApp field has the wrong type"};
    }
    // ordered_json keeps the order of insertion; a plain nlohmann::json object would sort the keys
    // to isDefault, name, path. Other keys of the element are dropped.
    records.push_back({{"name", app["name"]}, {"path", app["path"]}, {"isDefault", app["isDefault"]}});
  }
  return CommandResult::serialized(json_text(records));
}

}  // namespace

CommandResult list_open_with_apps_command(const CommandArgs& args, const CommandContext&) {
  const std::string path = args.text("path");
  // Checked before c_str(): a C string ends at its first NUL, so the bridge would otherwise act on
  // a shortened path.
  if (auto nul = bridge::nul_byte_error(path)) return CommandError{*nul};
  char* json = nullptr;
  char* err = nullptr;
  const std::int32_t status = tx_open_with_apps(path.c_str(), &json, &err);
  if (status != TX_OK) return CommandError{bridge::take_bridge_string(err, status)};
  std::unique_ptr<char, decltype(&std::free)> owned(json, std::free);
  if (!json) return nlohmann::json::array();
  return open_with_records(json);
}

CommandResult open_with_app_command(const CommandArgs& args, const CommandContext&) {
  std::vector<std::string> paths = args.text_list("paths");
  if (paths.empty()) return CommandError{"keine Pfade angegeben"};
  const std::string app = args.text("appPath");
  for (const std::string& text : paths) {
    if (auto nul = bridge::nul_byte_error(text)) return CommandError{*nul};
  }
  if (auto nul = bridge::nul_byte_error(app)) return CommandError{*nul};
  // Must outlive the call below, which reads the C pointers; paths is moved from here and must not
  // be read again.
  bridge::CTexts texts(std::move(paths));
  char* err = nullptr;
  const std::int32_t status = tx_open_with(texts.data(), texts.count(), app.c_str(), &err);
  if (status != TX_OK) return CommandError{bridge::take_bridge_string(err, status)};
  return nullptr;
}

CommandResult choose_application_dialog_command(const CommandArgs&, const CommandContext&) {
  char* path = nullptr;
  char* err = nullptr;
  const std::int32_t status = tx_choose_application(&path, &err);
  // Only a negative status is an error here; any other status but TX_OK ends as null below, as
  // does an empty path.
  if (status < 0) return CommandError{bridge::take_bridge_string(err, status)};
  std::unique_ptr<char, decltype(&std::free)> owned(path, std::free);
  if (status != TX_OK || !path || !*path) return nullptr;
  return std::string(path);
}

CommandResult set_default_application_for_command(const CommandArgs& args, const CommandContext&) {
  const std::string app = args.text("appPath");
  const std::string file = args.text("filePath");
  for (const std::string* text : {&app, &file}) {
    if (auto nul = bridge::nul_byte_error(*text)) return CommandError{*nul};
  }
  char* err = nullptr;
  const std::int32_t status = tx_set_default_application(app.c_str(), file.c_str(), &err);
  if (status != TX_OK) return CommandError{bridge::take_bridge_string(err, status)};
  return nullptr;
}

}  // namespace tandemix
