#include "volumes/eject_volume.h"

#include <stdlib.h>

#include <chrono>
#include <memory>
#include <thread>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/desktop_unmount.h"
#include "remote/mount_registry.h"
#include "remote/mount_remote.h"
#include "remote/own_mount.h"
#include "core/path_components.h"
#include "volumes/mount_table.h"
#include "volumes/share_mounts.h"
#include "volumes/volume_roots.h"
#include "volumes/webdav_text.h"

namespace tandemix::volumes {
namespace {

IoError own_error(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

std::optional<std::string> canonical(const std::string& path) {
  if (path.empty() || has_nul_byte(path)) return std::nullopt;
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// Strictly below a root: a root is never a volume, and unmounting one (GVfs's own mount, a
// file system mounted on /mnt) would take every volume in it.
bool in_a_volume_root(const std::string& path) {
  for (const std::string& root : volume_roots()) {
    const std::string resolved = canonical(root).value_or(root);
    if (relative_path_below(path, resolved)) return true;
  }
  return false;
}

// "err.eject.failed" with what the tool said: its trimmed error, then its trimmed output.
IoError eject_failed(const ChildOutcome& outcome) {
  return own_error("err.eject.failed\x1f" + std::string(trim_ascii_space(outcome.err)) +
                   std::string(trim_ascii_space(outcome.out)));
}

// The kernel's unmount after the desktop's step failed.
Status kernel_unmount(const std::string& path, bool fuse) {
  Result<ChildOutcome> run = run_kernel_unmount(path, fuse);
  if (!run) return own_error(std::string(program_name(kernel_unmount_program(fuse))) + ": " + run.error().text());
  if (run.value().succeeded()) return ok_status();
  return eject_failed(run.value());
}

// GVfs answers the unmount before its FUSE folder has gone; the eject is done when the share's
// folder is, so that what the sidebar lists next no longer shows it connected.
void wait_for_share_folder_to_go(const std::string& folder) {
  for (int i = 0; i < 40 && is_directory(folder); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

Status eject_volume(const std::string& path) {
  const std::optional<std::string> resolved = canonical(expand_tilde(path));
  if (!resolved) return own_error("err.eject.invalidMount");
  if (remote::is_own_mount(*resolved)) {
    // The drive holding the path, not the path: unmounting a folder inside a drive does nothing.
    const auto drive = remote::find_deepest_drive(*resolved, [](const remote::MountRecord&) { return true; });
    return remote::unmount_and_forget(drive ? drive->mount_path : *resolved);
  }
  if (!in_a_volume_root(*resolved)) return own_error("err.eject.invalidMount");

  std::optional<SystemMount> mount;
  if (auto mounts = read_system_mounts()) {
    for (SystemMount& m : *mounts) {
      if (m.mount_point == *resolved) mount = std::move(m);  // the last: the mount on top
    }
  }
  const bool network = mount && is_network_fs_type(mount->fs_type);
  Result<ChildOutcome> desktop = run_desktop_step(network ? DesktopStep::Unmount : DesktopStep::Eject, *resolved);
  if (!desktop) return own_error("gio: " + desktop.error().text());
  const bool gvfs_share = mount && mount->kernel_type.empty();
  if (desktop.value().succeeded()) {
    if (gvfs_share) wait_for_share_folder_to_go(*resolved);
    return ok_status();
  }
  // A GVfs share folder is no kernel mount: what gio said is all there is to say.
  if (gvfs_share) return eject_failed(desktop.value());
  const bool fuse = mount && mount->kernel_type.rfind("fuse", 0) == 0;
  return kernel_unmount(*resolved, fuse);
}

}  // namespace tandemix::volumes
