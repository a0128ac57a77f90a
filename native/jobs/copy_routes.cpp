/*
 * Fills the table through which a copy run reaches everything that isn't a plain local copy. Each
 * slot gets a function or a small lambda that adapts the slot's signature to the function behind
 * it. The lambdas capture nothing: what a run shares, such as its cancel flag, WebDAV logins and
 * WebDAV target, comes in with the CopyContext of each call.
 */
#include "jobs/copy_routes.h"

#include "jobs/object_storage_copy.h"
#include "jobs/webdav_upload.h"
#include "volumes/webdav_lookup.h"
#include "jobs/rclone_route.h"
#include "jobs/sftp_upload_route.h"
#include "remote/keychain.h"
#include "remote/sftp_mount_lookup.h"

namespace tandemix {

// Building the table asks no drive and no keyring; that happens when a slot is called.
CopyRoutes program_copy_routes() {
  CopyRoutes routes;
  routes.find_sftp_mount = [](const std::string& path) -> std::optional<SftpDrive> {
    auto match = remote::find_sftp_mount(path);
    if (!match) return std::nullopt;
    // A keyring that cannot be read is the upload's error to report, not a missing password.
    const Result<std::optional<std::string>> password = remote::read_remote_password(match->spec);
    // False only when the keyring was read and held nothing. A failed read gives true, and the
    // short circuit keeps value() from being called on the error.
    return SftpDrive{match->mount_path, remote::remote_spec_json(match->spec), !password || password.value().has_value()};
  };
  routes.find_rclone_remote_mount = [](const std::string& path) { return remote::find_rclone_remote_mount(path); };
  routes.find_object_storage_mount = [](const std::string& path) { return remote::find_object_storage_mount(path); };
  routes.read_webdav_mounts = volumes::read_webdav_mounts;
  routes.webdav_login_stored = [](const WebDavMount& volume, CopyContext& context) {
    return webdav_login_stored(volume, context.webdav_logins);
  };
  routes.webdav_upload = [](const std::string& src, const std::string& dst, CopyContext& context) {
    // Dereferences the context's WebDAV target unchecked, so the caller must have set it before
    // this slot or webdav_mkcol is used.
    return webdav_upload_file(src, dst, *context.webdav_target, context.cancel, context.webdav_logins);
  };
  routes.webdav_mkcol = [](const std::string& folder, CopyContext& context) {
    return webdav_mkcol(*context.webdav_target, folder, context.cancel, context.webdav_logins);
  };
  routes.object_storage_job = run_object_storage_job;
  routes.sftp_upload = sftp_upload_item;
  routes.remote_download = [](const RoutedItem& item, const remote::RemoteMountMatch& drive, CopyContext& context) {
    // The three rclone slots share one function and differ only in the direction they pass.
    return rclone_transfer_item(item, drive, context, RcloneDirection::Download);
  };
  routes.remote_upload = [](const RoutedItem& item, const remote::RemoteMountMatch& drive, CopyContext& context) {
    return rclone_transfer_item(item, drive, context, RcloneDirection::Upload);
  };
  routes.remote_within = [](const RoutedItem& item, const remote::RemoteMountMatch& drive, CopyContext& context) {
    return rclone_transfer_item(item, drive, context, RcloneDirection::Within);
  };
  return routes;
}

std::string route_unavailable_text(const std::string& source) {
  return source + ": Kopieren von oder zu diesem Laufwerk ist nicht verfügbar";
}

}  // namespace tandemix
