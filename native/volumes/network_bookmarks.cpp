/*
 * Keeps the network bookmarks and the list of removed addresses in one JSON file in the program's
 * support folder. Loading is forgiving: a missing, unreadable or malformed file gives empty
 * settings. Because a caller cannot tell these cases apart, saving reads the old file again and
 * moves one that does not parse aside before writing. The parser and the text writer must agree on
 * the key names, or saved settings would not load again.
 */
#include "volumes/network_bookmarks.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/path_functions.h"
#include "platform/app_dirs.h"
#include "platform/json_read.h"
#include "platform/json_write.h"
#include "platform/replace_file.h"

namespace tandemix::volumes {
namespace {

constexpr const char* kFileName = "network-bookmarks.json";
constexpr const char* kDamagedSuffix = ".damaged";

// The member's value when present (the reader's marker when the key was given twice).
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The pointer must not be null; callers ask only after member found the key.
bool is_list(const nlohmann::json* value) { return value->is_array() && !is_duplicate_key(*value); }

std::optional<std::string> string_member(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = member(object, key);
  if (!value || !value->is_string() || is_duplicate_key(*value)) return std::nullopt;
  return value->get<std::string>();
}

// Without a slash rfind gives npos and the whole name comes back, so the caller checks for a slash
// first; "/x" gives an empty parent.
std::string parent_of(const std::string& file) { return file.substr(0, file.rfind('/')); }

}  // namespace

std::optional<std::string> bookmark_settings_path() {
  const std::optional<std::string> folder = app_support_dir(user_home_dir());
  if (!folder) return std::nullopt;
  return *folder + "/" + kFileName;
}

// All or nothing: one entry of the wrong shape rejects the whole text, so callers never get a
// partly read list. A missing key leaves its list empty, and other keys are ignored.
std::optional<NetworkBookmarkSettings> parse_bookmark_settings(std::string_view text) {
  const std::optional<nlohmann::json> value = read_json_bytes(text);
  if (!value || !value->is_object()) return std::nullopt;
  NetworkBookmarkSettings settings;
  if (const nlohmann::json* removed = member(*value, "removed_urls")) {
    if (!is_list(removed)) return std::nullopt;
    for (const nlohmann::json& url : *removed) {
      if (!url.is_string()) return std::nullopt;
      settings.removed_urls.push_back(url.get<std::string>());
    }
  }
  if (const nlohmann::json* bookmarks = member(*value, "bookmarks")) {
    if (!is_list(bookmarks)) return std::nullopt;
    for (const nlohmann::json& item : *bookmarks) {
      if (!item.is_object()) return std::nullopt;
      auto name = string_member(item, "name");
      auto url = string_member(item, "url");
      auto mount_path = string_member(item, "mountPath");
      if (!name || !url || !mount_path) return std::nullopt;
      settings.bookmarks.push_back({std::move(*name), std::move(*url), std::move(*mount_path)});
    }
  }
  return settings;
}

NetworkBookmarkSettings load_bookmark_settings() {
  const std::optional<std::string> file = bookmark_settings_path();
  if (!file) return {};
  const Result<std::string> bytes = read_file_bytes(*file);
  if (!bytes) return {};
  return parse_bookmark_settings(bytes.value()).value_or(NetworkBookmarkSettings{});
}

std::string bookmark_settings_text(const NetworkBookmarkSettings& settings) {
  // The ordered type keeps the keys in the order given here; the plain json type would sort them
  // by name.
  nlohmann::ordered_json bookmarks = nlohmann::ordered_json::array();
  for (const StoredNetworkBookmark& b : settings.bookmarks) {
    bookmarks.push_back({{"name", b.name}, {"url", b.url}, {"mountPath", b.mount_path}});
  }
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  root["removed_urls"] = settings.removed_urls;
  root["bookmarks"] = std::move(bookmarks);
  return json_text_indented(root, 2);
}

Status save_network_bookmarks(const NetworkBookmarkSettings& settings) {
  const std::optional<std::string> file = bookmark_settings_path();
  if (!file) return IoError::own(IoErrorKind::NotFound, "Netzwerk-Lesezeichen können nicht gespeichert werden");
  if (file->find('/') == std::string::npos || parent_of(*file).empty()) {
    return IoError::own(IoErrorKind::InvalidInput, "Ungültiger Einstellungsordner");
  }
  std::error_code made;
  std::filesystem::create_directories(parent_of(*file), made);
  if (made) return IoError::from_errno(made.value(), parent_of(*file));
  // A file that does not load would be lost to the new content: it is kept aside first.
  const Result<std::string> old = read_file_bytes(*file);
  // Only ENOENT means there is no file. Another read error, such as EACCES, counts as an existing
  // file whose content is unknown, so it is moved aside too.
  const bool exists = old.ok() || old.error().code != ENOENT;
  if (exists && !(old.ok() && parse_bookmark_settings(old.value()))) {
    const std::string kept = *file + kDamagedSuffix;
    // If the rename fails the save ends here, with the old file still in place.
    if (::rename(file->c_str(), kept.c_str()) != 0) return IoError::from_errno(errno, *file);
  }
  return replace_file_contents(*file, bookmark_settings_text(settings));
}

}  // namespace tandemix::volumes
