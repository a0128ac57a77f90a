#include "browse/list_dir.h"

#include <cstdio>

#include "browse/local_listing.h"
#include "browse/remote_entries.h"
#include "browse/webdav_repair.h"
#include "remote/object_storage_lookup.h"
#include "core/error_text.h"
#include "core/path_functions.h"
#include "core/path_text.h"

namespace tandemix {

Result<std::vector<RemoteEntry>> list_remote_dir_rclone(const std::string& folder,
                                                        const remote::RemoteMountMatch& drive) {
  // The direct listing runs rclone against the drive's server; that runner is not part of this
  // build yet, and no drive can be registered without it. The caller then reads the folder locally.
  return IoError::own(IoErrorKind::Other, "Remote drive access is not available yet");
}

Result<DirListing> list_dir(const std::string& path, bool show_hidden) {
  const std::string expanded = expand_tilde(path);

  // Object storage: its answer is final; the placeholder folder on disk is always empty.
  if (auto objects = remote::list_object_storage_dir(expanded)) {
    if (!objects->ok()) return objects->error();
    DirListing listing;
    listing.entries = object_entries_to_dir_entries(objects->value(), show_hidden,
                                                    object_dir_times_for_path(expanded));
    return listing;
  }

  // The program's own remote drive: straight from the server, else from the mounted folder.
  if (const auto drive = remote::find_rclone_remote_mount(expanded)) {
    auto entries = list_remote_dir_rclone(expanded, *drive);
    if (entries.ok()) {
      DirListing listing;
      listing.entries = remote_entries_to_dir_entries(entries.value(), show_hidden);
      return listing;
    }
    const std::string line = "[tandemix] direktes Lesen (Verzeichnis) fehlgeschlagen fuer " + lossy_text(expanded) +
                             ": " + entries.error().text() + " \u2013 lese vom eingehaengten Pfad\n";
    std::fputs(line.c_str(), stderr);
  }

  auto local = list_local_dir(expanded, show_hidden);
  if (!local.ok()) {
    return IoError::own(local.error().kind, path_error_text(expanded, local.error()), expanded);
  }
  if (needs_webdav_repair(local.value())) repair_webdav_listing(expanded, local.value());
  return local;
}

}  // namespace tandemix
