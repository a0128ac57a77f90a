/*
 * Makes the folders a copy writes into, lists those it reads from and carries the mode over at the
 * end. Whether context.webdav_target is set decides the way: without it folders are made with
 * mkdir, with it by one webdav_mkcol request each. Where the server cannot be reached, a copied
 * folder falls back to the mounted volume, while the parents of a file end in an error.
 */
#include "jobs/file_folders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/file_functions.h"
#include "core/path_text.h"
#include "jobs/copy_context.h"
#include "jobs/copy_routes.h"
#include "jobs/copy_errors.h"
#include "jobs/webdav_upload.h"
#include "core/path_components.h"
#include "platform/folder_reader.h"

namespace tandemix {

namespace {

// Follows links, so a link to a folder counts as one; a path that cannot be examined counts as
// none.
bool is_folder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

IoError invalid_target() { return IoError::own(IoErrorKind::InvalidInput, "ungültiger Zielpfad"); }

IoError unavailable(const std::string& path) {
  return IoError::own(IoErrorKind::Other, route_unavailable_text(path));
}

}  // namespace

// Tries the folder itself first and climbs only on ENOENT. For /a/b/c with just /a present, mkdir
// of c fails, the call for /a/b creates b, and c is tried once more.
Status create_folder_with_ancestors(const std::string& path) {
  // c_str() would end at the NUL byte and a different, shorter path would be created.
  if (has_nul_byte(path)) return nul_byte_error();
  if (is_folder(path)) return ok_status();
  if (mkdir(path.c_str(), 0777) == 0) return ok_status();
  // Kept at once, because the calls that follow may change errno.
  int err = errno;
  if (err == ENOENT) {
    const auto split = split_last_component(path);
    if (split && !split->parent.empty()) {
      Status parent = create_folder_with_ancestors(std::string(split->parent));
      if (!parent.ok()) return parent;
      if (mkdir(path.c_str(), 0777) == 0) return ok_status();
      err = errno;
    }
  }
  // EEXIST is also the answer for a file or a dangling link of that name, which stays an error.
  if (err == EEXIST && is_folder(path)) return ok_status();  // made by someone else meanwhile
  return IoError::from_errno(err, path);
}

Status create_copy_parents(CopyContext& context, const std::string& dst) {
  const auto split = split_last_component(dst);
  if (!split) return invalid_target();
  const std::string parent(split->parent);
  if (parent.empty()) return ok_status();  // a bare name: the working folder
  // The folder whose entries are being copied was made just before, on the server too.
  if (parent == context.ready_folder) return ok_status();
  if (!context.webdav_target) return create_folder_with_ancestors(parent);
  if (!context.routes.webdav_mkcol) return unavailable(dst);
  // One request per folder from the first level below the mount point down to the parent.
  const std::string& mount = context.webdav_target->mount_point;
  // The loop below skips as many components as the mount point has, which is right only for a
  // parent that lies under it.
  if (!path_starts_with(parent, mount)) return webdav_credentials_error();
  const auto parent_parts = path_components(parent);
  const auto mount_parts = path_components(mount);
  std::string folder = mount;
  // For the mount point /mnt/dav and the parent /mnt/dav/a/b this asks for /mnt/dav/a, then
  // /mnt/dav/a/b. A parent equal to the mount point needs no request.
  for (std::size_t i = mount_parts.size(); i < parent_parts.size(); ++i) {
    folder = join_path(folder, parent_parts[i]);
    auto made = context.routes.webdav_mkcol(folder, context);
    if (!made.ok()) return made.error();
    if (made.value() == WebDavFolderOutcome::NoServerAccess) return webdav_credentials_error();
  }
  return ok_status();
}

Result<FolderStep> create_copy_folder(CopyContext& context, const std::string& dst, bool overwrite) {
  if (!context.webdav_target) return create_local_copy_folder(dst, overwrite);
  if (!context.routes.webdav_mkcol) return unavailable(dst);
  auto made = context.routes.webdav_mkcol(dst, context);
  // A refused folder may lack its parents (the server answers 409): they are made as for a
  // file, then it is asked for once more.
  if (!made.ok() && !is_cancellation(made.error())) {
    // When the parents fail too, the error of the folder itself is answered, not theirs.
    if (Status parents = create_copy_parents(context, dst); !parents.ok()) return made.error();
    made = context.routes.webdav_mkcol(dst, context);
  }
  if (!made.ok()) return made.error();
  // Without server access the folder is made through the mounted volume.
  if (made.value() == WebDavFolderOutcome::NoServerAccess) return create_local_copy_folder(dst, overwrite);
  // Not Created, even if the request made the folder: the caller may not take it to be empty.
  return FolderStep::Proceed;
}

Result<FolderStep> create_local_copy_folder(const std::string& dst, bool overwrite) {
  if (has_nul_byte(dst)) return nul_byte_error();
  struct stat st {};
  // lstat does not follow links, so a link to a folder is treated like a file here: skipped or,
  // with overwrite, removed.
  if (lstat(dst.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return FolderStep::Proceed;
    if (!overwrite) return FolderStep::Skipped;
    Status removed = remove_path(dst);
    if (!removed.ok()) return removed.error();
  } else if (errno != ENOENT) {
    return IoError::from_errno(errno, dst);
  }
  Status made = create_folder_with_ancestors(dst);
  if (!made.ok()) return made.error();
  return FolderStep::Created;
}

Status keep_folder_mode(const CopyContext& context, const std::string& src, const std::string& dst) {
  if (context.on_webdav()) return ok_status();
  if (has_nul_byte(src) || has_nul_byte(dst)) return nul_byte_error();
  struct stat st {};
  if (stat(src.c_str(), &st) != 0) return IoError::from_errno(errno, src);
  // The mask drops the file type: 040755 becomes 0755, with the setuid, setgid and sticky bits
  // kept.
  if (chmod(dst.c_str(), st.st_mode & 07777) == 0) return ok_status();
  const int err = errno;
  if (err == EPERM || err == EOPNOTSUPP) return ok_status();
  return IoError::from_errno(err, dst);
}

Result<std::vector<std::pair<std::string, std::string>>> read_copy_entries(const std::string& folder) {
  if (has_nul_byte(folder)) return nul_byte_error();
  Result<std::vector<FolderEntry>> listed = read_folder(folder);
  if (!listed) return listed.error();
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(listed.value().size());
  for (FolderEntry& entry : listed.value()) {
    // The name can be read and moved in one call: std::move is only a cast, and the string is
    // taken over after join_path has built the path.
    entries.emplace_back(join_path(folder, entry.name), std::move(entry.name));
  }
  return entries;
}

}  // namespace tandemix
