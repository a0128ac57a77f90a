#include "jobs/copy_routes.h"

#include "jobs/webdav_upload.h"
#include "volumes/webdav_lookup.h"

namespace tandemix {

CopyRoutes program_copy_routes() {
  CopyRoutes routes;
  routes.find_rclone_remote_mount = remote::find_rclone_remote_mount;
  routes.find_object_storage_mount = remote::find_object_storage_mount;
  routes.read_webdav_mounts = volumes::read_webdav_mounts;
  routes.webdav_upload = [](const std::string& src, const std::string& dst, CopyContext& context) {
    return webdav_upload_file(src, dst, *context.webdav_target, context.cancel, context.webdav_logins);
  };
  routes.webdav_mkcol = [](const std::string& folder, CopyContext& context) {
    return webdav_mkcol(*context.webdav_target, folder, context.cancel, context.webdav_logins);
  };
  return routes;
}

std::string route_unavailable_text(const std::string& source) {
  return source + ": Kopieren von oder zu diesem Laufwerk ist nicht verfügbar";
}

}  // namespace tandemix
