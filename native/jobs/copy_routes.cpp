#include "jobs/copy_routes.h"

#include "jobs/object_storage_copy.h"

namespace tandemix {

CopyRoutes program_copy_routes() {
  CopyRoutes routes;
  routes.find_rclone_remote_mount = remote::find_rclone_remote_mount;
  routes.find_object_storage_mount = remote::find_object_storage_mount;
  routes.object_storage_job = run_object_storage_job;
  return routes;
}

std::string route_unavailable_text(const std::string& source) {
  return source + ": Kopieren von oder zu diesem Laufwerk ist nicht verfügbar";
}

}  // namespace tandemix
