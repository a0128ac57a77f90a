#include "jobs/copy_routes.h"

namespace tandemix {

CopyRoutes program_copy_routes() {
  CopyRoutes routes;
  routes.find_rclone_remote_mount = remote::find_rclone_remote_mount;
  routes.find_object_storage_mount = remote::find_object_storage_mount;
  return routes;
}

std::string route_unavailable_text(const std::string& source) {
  return source + ": Kopieren von oder zu diesem Laufwerk ist nicht verfügbar";
}

}  // namespace tandemix
