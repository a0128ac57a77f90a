#include "remote/rclone_list.h"

#include <nlohmann/json.hpp>

#include "core/command_args.h"

namespace tandemix::remote {
namespace {

using nlohmann::json;

// The reader's description of a parse error, without nlohmann's "[json.exception...] " tag.
std::string description(const json::exception& e) {
  std::string text = e.what();
  const size_t tag_end = text.find("] ");
  return tag_end == std::string::npos ? text : text.substr(tag_end + 2);
}

std::optional<std::string> read_entry(const json& item, RcloneListEntry& out) {
  if (!item.is_object()) return "expected an object, found " + describe_json_value(item);
  for (const char* key : {"Path", "Name"}) {
    const auto it = item.find(key);
    if (it == item.end()) return "missing field `" + std::string(key) + "`";
    if (!it->is_string()) return "`" + std::string(key) + "`: expected a string, found " + describe_json_value(*it);
  }
  out.path = item["Path"].get<std::string>();
  out.name = item["Name"].get<std::string>();
  if (const auto it = item.find("Size"); it != item.end()) {
    if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX)) {
      return "`Size`: expected a 64-bit integer, found " + describe_json_value(*it);
    }
    out.size = it->get<std::int64_t>();
  }
  if (const auto it = item.find("ModTime"); it != item.end() && !it->is_null()) {
    if (!it->is_string()) return "`ModTime`: expected a string or null, found " + describe_json_value(*it);
    out.mod_time = it->get<std::string>();
  }
  if (const auto it = item.find("IsDir"); it != item.end()) {
    if (!it->is_boolean()) return "`IsDir`: expected a boolean, found " + describe_json_value(*it);
    out.is_dir = it->get<bool>();
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<RcloneListEntry>> parse_rclone_list(std::string_view output, std::string_view message) {
  const auto fail = [&](const std::string& why) {
    return IoError::own(IoErrorKind::InvalidInput, std::string(message) + ": " + why);
  };
  json value;
  try {
    value = json::parse(output);
  } catch (const json::exception& e) {
    return fail(description(e));
  }
  std::vector<RcloneListEntry> entries;
  if (value.is_null()) return entries;
  if (!value.is_array()) return fail("expected an array, found " + describe_json_value(value));
  entries.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    RcloneListEntry entry;
    if (auto problem = read_entry(value[i], entry)) return fail("element " + std::to_string(i) + ": " + *problem);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace tandemix::remote
