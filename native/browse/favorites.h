#pragma once
// The user's favourite folders, kept in "favorites.json" in the program's settings folder and
// edited by the page's sidebar, which always sends the whole list.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/io_error.h"

namespace tandemix {

// One favourite. Each member holds the bytes its text stands for (platform/text.h), so a folder
// whose name is not UTF-8 is kept exactly.
struct Favorite {
  std::string name;  // label shown in the sidebar
  std::string icon;  // a short text before the label, as a rule one emoji
  std::string path;  // absolute folder path
  bool operator==(const Favorite&) const = default;
};

// The folder that holds "favorites.json" (not created); none without an absolute XDG_DATA_HOME
// and without a home folder.
std::optional<std::string> favorites_folder();

// The file's path, after creating its folder (0777 before the umask) with missing parents.
// Fails with "config dir nicht gefunden" or the system's error.
Result<std::string> favorites_file_path();

// The eight favourites that stand in while no file exists, below `home`.
std::vector<Favorite> default_favorites(const std::string& home);

// The file's list; the defaults when the file cannot be examined. Fails with the system's error
// (unreadable, not UTF-8) or the reader's text (not a JSON array of favourites); the file is
// never changed.
Result<std::vector<Favorite>> load_favorites();

// Replaces the file's content by the list, atomically: a crash leaves the old list or the new
// one. A file that does not load is first kept as "favorites.json.damaged". On failure the old
// file is unchanged and no temporary file is left.
Status save_favorites(const std::vector<Favorite>& favorites);

// The file's text for the list: two-space indent, members name, icon, path, no final line break.
std::string favorites_text(const std::vector<Favorite>& favorites);

// The list in the text form of its bytes, members in the file's order, for the page.
nlohmann::ordered_json favorites_json(const std::vector<Favorite>& favorites);

// A list the Favorite reader (core/record_readers.h) accepted, as the bytes its texts stand for.
std::vector<Favorite> favorites_from_json(const nlohmann::json& list);

}  // namespace tandemix
