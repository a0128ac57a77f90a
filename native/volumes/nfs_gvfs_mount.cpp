/*
 * Mounts an NFS export through GVfs, or through the kernel's client where nfs_client_for chooses
 * it. A GVfs mount runs in a fixed order: check the request, mount, find the folder, test access,
 * then note the mount as the program's own. Failures are returned as error keys.
 */
#include "volumes/nfs_gvfs_mount.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "core/error_text.h"
#include "platform/desktop_unmount.h"
#include "platform/program_paths.h"
#include "platform/text.h"
#include "volumes/nfs_mount.h"
#include "volumes/nfs_plan.h"
#include "volumes/own_desktop_mounts.h"
#include "volumes/share_mount.h"
#include "volumes/share_mounts.h"

namespace tandemix::volumes {
namespace {

IoError key(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

// The key of a failed mount: GVfs passes libnfs's own words on, read as mount.nfs's are.
std::string failure_key(const DesktopMountOutcome& outcome) {
  switch (outcome.end) {
    case DesktopMountEnd::Unreachable:
      return "err.nfs.unreachable";
    case DesktopMountEnd::TimedOut:
      return "err.nfs.timeout";
    default:
      // Text that is not valid UTF-8 is replaced by an empty one before it is matched.
      return nfs_failure_key(is_valid_utf8(outcome.detail) ? std::string_view(outcome.detail) : std::string_view());
  }
}

}  // namespace

bool kernel_has_nfs_client() {
  // A stand-in mount(8) (test runs only) stands for the kernel's client as well.
  if (program_is_redirected(Program::Mount)) return true;
  // Needed in either case below: kernel support without an executable mount.nfs counts as no
  // client.
  if (access("/sbin/mount.nfs", X_OK) != 0) return false;
  std::ifstream in("/proc/filesystems");
  std::stringstream text;
  text << in.rdbuf();
  if (filesystems_list_nfs(text.str())) return true;
  struct utsname names {};
  // /proc/filesystems lists a module's file system only once it is loaded, so the running kernel's
  // module folder is looked at as well.
  return uname(&names) == 0 && is_directory(std::string("/lib/modules/") + names.release + "/kernel/fs/nfs");
}

Result<std::string> mount_nfs_through_gvfs(const NfsSpec& spec, const DesktopMountHooks& hooks) {
  if (auto failed = nfs_check_error(spec)) return key(*failed);
  if (auto refused = nfs_system_refusal(spec, NfsClient::Gvfs)) return key(*refused);
  const std::string uri = nfs_gvfs_uri(spec);
  const DesktopMountOutcome outcome = mount_uri_on_desktop(uri, hooks);
  if (outcome.end != DesktopMountEnd::Mounted) return key(failure_key(outcome));
  const std::string folder = desktop_share_folder(uri, outcome.local_path);
  // Mounted but without a folder is reported as unreadable, with the system's text for ENOENT.
  std::optional<std::string> problem =
      folder.empty() ? std::optional<std::string>(key_text("err.nfs.unreadable", {os_error_text(ENOENT)}))
                     : nfs_access_problem(folder);
  if (problem) {
    // Only a share this call mounted is taken down again.
    if (!outcome.already_mounted) run_desktop_step(DesktopStep::Unmount, uri, std::chrono::seconds(15));
    // The unmount's result is not looked at; the caller gets the access problem.
    return key(*problem);
  }
  if (!outcome.already_mounted) note_own_desktop_mount(uri);
  return folder;
}

Result<std::string> mount_nfs_export(const NfsSpec& spec, const DesktopMountHooks* hooks) {
  // The user id and the kernel's abilities decide; on this way the hooks are unused and may be
  // null.
  if (nfs_client_for(getuid(), kernel_has_nfs_client()) == NfsClient::Kernel) return mount_nfs(spec);
  // Both checks run before the hooks are tested, so an impossible request gets its own error even
  // without hooks. mount_nfs_through_gvfs repeats them because it can be called directly.
  if (auto failed = nfs_check_error(spec)) return key(*failed);
  if (auto refused = nfs_system_refusal(spec, NfsClient::Gvfs)) return key(*refused);
  if (!hooks) return key(key_text("err.nfs.spawn", {"GIO ist nicht bereit"}));
  return mount_nfs_through_gvfs(spec, *hooks);
}

}  // namespace tandemix::volumes
