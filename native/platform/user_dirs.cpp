/*
 * Asks GLib for one of the user's special folders and turns an answer that names no separate
 * absolute folder into none. Paths lose their trailing slashes before they are compared.
 */
#include "platform/user_dirs.h"

#include <glib.h>

namespace tandemix {
namespace {

GUserDirectory glib_directory(UserFolder which) {
  switch (which) {
    case UserFolder::Desktop: return G_USER_DIRECTORY_DESKTOP;
    case UserFolder::Documents: return G_USER_DIRECTORY_DOCUMENTS;
    case UserFolder::Download: return G_USER_DIRECTORY_DOWNLOAD;
    case UserFolder::Pictures: return G_USER_DIRECTORY_PICTURES;
    case UserFolder::Music: return G_USER_DIRECTORY_MUSIC;
    case UserFolder::Videos: return G_USER_DIRECTORY_VIDEOS;
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return G_USER_DIRECTORY_DESKTOP;
}

// Without its trailing slashes ("/" stays "/").
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> user_folder(UserFolder which, const std::string& home) {
  const char* named = g_get_user_special_dir(glib_directory(which));
  if (!named || named[0] != '/') return std::nullopt;
  const std::string folder = without_trailing_slashes(named);
  // A folder set to the home itself (XDG_…_DIR="$HOME/") means the user has none of its own.
  const char* glib_home = g_get_home_dir();
  // "/home/u/" becomes "/home/u" and so matches either spelling of the home. The passed home and
  // GLib's can differ, hence both checks.
  if (folder == "/" || folder == without_trailing_slashes(home) ||
      (glib_home && folder == without_trailing_slashes(glib_home))) {
    return std::nullopt;
  }
  return folder;
}

}  // namespace tandemix
