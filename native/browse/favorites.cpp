/*
 * Turns the stored JSON text into Favorite values and back, keeping nothing in memory between
 * calls. Loading and saving both start by resolving the path, which also creates the folder. A
 * load then answers the defaults if there is no file to stat, or sends the bytes through the
 * UTF-8, syntax and element checks before favorites_from_json converts them. A save runs the same
 * checks on the old file to decide whether it has to be set aside, and only then replaces it.
 */
#include "browse/favorites.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "browse/make_folders.h"
#include "core/command_args.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "core/record_readers.h"
#include "platform/app_dirs.h"
#include "platform/json_read.h"
#include "platform/json_write.h"
#include "platform/replace_file.h"
#include "platform/text.h"
#include "platform/user_dirs.h"

namespace tandemix {
namespace {

constexpr std::string_view kFileName = "favorites.json";
constexpr std::string_view kDamagedSuffix = ".damaged";

IoError reader_error(std::string message) {
  return IoError::own(IoErrorKind::InvalidInput, std::move(message));
}

// What nlohmann's reader says about text ours refused; its messages name line and column.
std::string syntax_error_text(std::string_view text) {
  // Parses a second time only to obtain the exception's message; the parsed value is dropped.
  try {
    const nlohmann::json parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return error.what();
  }
  // Reached when this parse succeeds although read_json_text refused the text, so there is no
  // message to pass on.
  return "favorites.json: JSON nesting too deep or a number out of range";
}

// The list in a file's text, checked as the command bridge checks the page's list.
Result<std::vector<Favorite>> parse_favorites(std::string_view bytes) {
  if (lossy_utf8(bytes) != bytes) return IoError::from_errno(EILSEQ);
  const std::optional<nlohmann::json> value = read_json_text(bytes);
  if (!value) return reader_error(syntax_error_text(bytes));
  if (!value->is_array()) {
    return reader_error("expected an array of Favorite objects, found " + describe_json_value(*value));
  }
  // Every element is checked before the first is converted, because favorites_from_json uses at()
  // and get(), which throw on a missing member or a wrong type.
  for (std::size_t i = 0; i < value->size(); ++i) {
    if (auto problem = records::read_favorite((*value)[i])) {
      return reader_error("element " + std::to_string(i) + ": " + *problem);
    }
  }
  return favorites_from_json(*value);
}

// A file that no longer loads is kept beside the new one (replacing an older copy).
Status keep_damaged_file(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return ok_status();
  // A file that cannot be read is set aside just like one that does not parse; only a list that
  // loads stays in place to be overwritten.
  const Result<std::string> bytes = read_file_bytes(file);
  if (bytes.ok() && parse_favorites(bytes.value()).ok()) return ok_status();
  const std::string kept = file + std::string(kDamagedSuffix);
  if (::rename(file.c_str(), kept.c_str()) != 0) return IoError::from_errno(errno, file);
  return ok_status();
}

}  // namespace

std::optional<std::string> favorites_folder() { return app_support_dir(user_home_dir()); }

Result<std::string> favorites_file_path() {
  const std::optional<std::string> folder = favorites_folder();
  if (!folder) return IoError::own(IoErrorKind::NotFound, "config dir nicht gefunden");
  if (Status made = create_folders(*folder); !made) return made.error();
  return join_path(*folder, kFileName);
}

std::vector<Favorite> default_favorites(const std::string& home) {
  // A folder the user's settings do not name falls back to the English name below home: with home
  // "/home/u" and no music setting, "Musik" points to "/home/u/Music".
  const auto below = [&](UserFolder which, std::string_view fallback) {
    return user_folder(which, home).value_or(join_path(home, fallback));
  };
  return {
      {"Home", "\U0001F3E0", home},
      {"Desktop", "\U0001F5A5", below(UserFolder::Desktop, "Desktop")},
      {"Dokumente", "\U0001F4C4", below(UserFolder::Documents, "Documents")},
      {"Downloads", "\u2B07\uFE0F", below(UserFolder::Download, "Downloads")},
      {"Bilder", "\U0001F5BC", below(UserFolder::Pictures, "Pictures")},
      {"Musik", "\U0001F3B5", below(UserFolder::Music, "Music")},
      {"Filme", "\U0001F3AC", below(UserFolder::Videos, "Movies")},
      // Where this system keeps its application entries.
      {"Programme", "\U0001F9F0", "/usr/share/applications"},
  };
}

Result<std::vector<Favorite>> load_favorites() {
  const Result<std::string> file = favorites_file_path();
  if (!file) return file.error();
  struct stat st {};
  // The defaults are returned but not written, so they follow the user's folders until the first
  // save.
  if (::stat(file.value().c_str(), &st) != 0) {
    // The settings folder may come from XDG_DATA_HOME alone, so having a file path does not yet
    // prove that there is a home.
    const std::optional<std::string> home = user_home_dir();
    if (!home) return IoError::own(IoErrorKind::NotFound, "Home-Verzeichnis nicht gefunden");
    return default_favorites(*home);
  }
  const Result<std::string> bytes = read_file_bytes(file.value());
  if (!bytes) return bytes.error();
  return parse_favorites(bytes.value());
}

Status save_favorites(const std::vector<Favorite>& favorites) {
  const Result<std::string> file = favorites_file_path();
  if (!file) return file.error();
  // This has to come before the replacement, which would overwrite the damaged text; if the rename
  // fails, the save stops here.
  if (Status kept = keep_damaged_file(file.value()); !kept) return kept.error();
  return replace_file_contents(file.value(), favorites_text(favorites));
}

nlohmann::ordered_json favorites_json(const std::vector<Favorite>& favorites) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Favorite& favorite : favorites) {
    list.push_back({{"name", favorite.name}, {"icon", favorite.icon}, {"path", favorite.path}});
  }
  return list;
}

std::string favorites_text(const std::vector<Favorite>& favorites) {
  return json_text_indented(favorites_json(favorites), 2);
}

std::vector<Favorite> favorites_from_json(const nlohmann::json& list) {
  // Takes for granted that the value is a string and that its text converts, which holds only for
  // a list the reader has accepted.
  const auto bytes = [](const nlohmann::json& value) { return text_to_bytes(value.get<std::string>()).value(); };
  std::vector<Favorite> favorites;
  favorites.reserve(list.size());
  for (const nlohmann::json& value : list) {
    // An element may be positional, as ["N2", "I2", "/p2"] for name, icon and path, or an object,
    // whose further keys are ignored.
    if (value.is_array()) {
      favorites.push_back({bytes(value.at(0)), bytes(value.at(1)), bytes(value.at(2))});
    } else {
      favorites.push_back({bytes(value.at("name")), bytes(value.at("icon")), bytes(value.at("path"))});
    }
  }
  return favorites;
}

}  // namespace tandemix
