/*
 * Reads, makes and removes symbolic links on GVfs shares through blocking GIO calls. Paths come in
 * as ordinary folder paths and become a GFile for each call. A failure that is reported goes
 * through gio_error, which turns the GError into an IoError and frees it, so no GIO type or
 * ownership reaches the caller.
 */
#include "volumes/gvfs_links.h"

#include <gio/gio.h>

#include <cerrno>
#include <memory>

#include "core/path_components.h"
#include "volumes/gvfs_shares.h"

namespace tandemix::volumes {
namespace {

// Drops the reference on every way out of a function; unique_ptr does not call it for null.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, GObjectUnref>;

// GIO takes a path in GVfs's FUSE folder for the share's own address, so these calls reach the
// server past the FUSE folder.
Owned<GFile> share_file(const std::string& path) { return Owned<GFile>(g_file_new_for_path(path.c_str())); }

// The system's error where GIO's stands for one (so that a missing entry counts as removed and
// a busy one is retried as elsewhere), else GIO's own text.
IoError gio_error(GError* error, const std::string& path) {
  // Stays 0 when no system error fits. NOT_FOUND gives ENOENT, for example, while an unlisted code
  // keeps GIO's message and a missing GError becomes EIO.
  int err = 0;
  if (error && error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NOT_FOUND: err = ENOENT; break;
      case G_IO_ERROR_PERMISSION_DENIED: err = EACCES; break;
      case G_IO_ERROR_BUSY: err = EBUSY; break;
      case G_IO_ERROR_NOT_EMPTY: err = ENOTEMPTY; break;
      case G_IO_ERROR_READ_ONLY: err = EROFS; break;
      default: break;
    }
  }
  IoError out = err != 0 || !error ? IoError::from_errno(err != 0 ? err : EIO, path)
                                   : IoError::own(IoErrorKind::Other, error->message, path);
  // Takes over the caller's error, and frees it only now because the message is read above.
  g_clear_error(&error);
  return out;
}

}  // namespace

// An empty folder name means no path counts as a share's. The GVfs folder itself is excluded too;
// only what lies inside it qualifies.
bool is_in_gvfs_share(const std::string& path) {
  const std::string folder = gvfs_folder();
  return !folder.empty() && path_starts_with(path, folder) && !path_equals(path, folder);
}

// Without NOFOLLOW the query would describe the link's target, and a link would not be seen as
// one.
Result<bool> is_gvfs_link(const std::string& path) {
  GError* error = nullptr;
  Owned<GFileInfo> info(g_file_query_info(share_file(path).get(), G_FILE_ATTRIBUTE_STANDARD_IS_SYMLINK,
                                          G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, &error));
  if (!info) return gio_error(error, path);
  return static_cast<bool>(g_file_info_get_is_symlink(info.get()));
}

Result<std::unordered_set<std::string>> gvfs_link_names(const std::string& folder) {
  GError* error = nullptr;
  Owned<GFileEnumerator> entries(g_file_enumerate_children(
      share_file(folder).get(), G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_IS_SYMLINK,
      G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, &error));
  if (!entries) return gio_error(error, folder);
  std::unordered_set<std::string> links;
  while (true) {
    // Null means either the end or a failure, told apart by `error` after the loop; a failure
    // drops the names found so far. Each info belongs to this loop and is released only after its
    // name has been copied into the set.
    GFileInfo* info = g_file_enumerator_next_file(entries.get(), nullptr, &error);
    if (!info) break;
    if (g_file_info_get_is_symlink(info)) links.insert(g_file_info_get_name(info));
    g_object_unref(info);
  }
  if (error) return gio_error(error, folder);
  return links;
}

// The target is handed over as text, not as a GFile, so a relative one stays relative.
Status make_gvfs_link(const std::string& target, const std::string& path) {
  GError* error = nullptr;
  if (g_file_make_symbolic_link(share_file(path).get(), target.c_str(), nullptr, &error)) return ok_status();
  return gio_error(error, path);
}

Status remove_gvfs_link(const std::string& path) {
  GError* error = nullptr;
  if (g_file_delete(share_file(path).get(), nullptr, &error)) return ok_status();
  // An entry already gone counts as removed, so removing twice succeeds. The error is freed here
  // because gio_error is not reached.
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) {
    g_clear_error(&error);
    return ok_status();
  }
  return gio_error(error, path);
}

}  // namespace tandemix::volumes
