/*
 * Moves items to the Trash through GIO and answers whether that would be possible. Both operations
 * wrap the path in a GFile that is released on return, and GIO's errors become IoError values.
 */
#include "platform/trash.h"

#include <gio/gio.h>

namespace tandemix {
namespace {

// Owns a GObject reference.
template <class T>
struct GRef {
  T* object;
  ~GRef() {
    if (object) g_object_unref(object);
  }
};

}  // namespace

Status trash_item(const std::string& path) {
  GRef<GFile> file{g_file_new_for_path(path.c_str())};
  GError* error = nullptr;
  if (g_file_trash(file.object, nullptr, &error)) return ok_status();
  // The message is copied before g_clear_error frees the error that owns it.
  const std::string message = error && error->message ? error->message : "unknown error";
  const bool missing = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND);
  g_clear_error(&error);
  return IoError::own(missing ? IoErrorKind::NotFound : IoErrorKind::Other, message, path);
}

bool can_trash(const std::string& path) {
  GRef<GFile> file{g_file_new_for_path(path.c_str())};
  // The query gives null on failure, which GRef tolerates and the return below turns into false.
  GRef<GFileInfo> info{g_file_query_info(file.object, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH,
                                         G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr)};
  return info.object &&
         g_file_info_get_attribute_boolean(info.object, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH);
}

std::string home_trash_dir() { return std::string(g_get_user_data_dir()) + "/Trash"; }

}  // namespace tandemix
