#include "shell/cleanup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/child_process.h"
#include "remote/mount_registry.h"
#include "remote/mount_remote.h"
#include "core/path_text.h"
#include "volumes/volume_roots.h"
#include "core/path_components.h"
#include "volumes/mount_table.h"
#include "volumes/own_desktop_mounts.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

// So that a dead server cannot hold the end of the program forever.
constexpr auto kUnmountLimit = std::chrono::seconds(15);

// Every entry of a folder with what the listing says of it (links not followed); a folder that
// cannot be listed gives what was read so far.
template <class Visit>
void for_each_entry(const std::string& folder, Visit visit) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    visit(it->path().filename().string(), it->symlink_status(type_ec).type());
  }
}

bool run_unmount(std::vector<std::string> args) {
  Result<ChildRequest> request = request_for(Program::Umount, std::move(args));
  if (!request) return false;
  request.value().timeout = kUnmountLimit;
  Result<ChildOutcome> outcome = run_child(std::move(request.value()));
  return outcome && outcome.value().succeeded();
}

std::vector<std::string> own_drive_paths() {
  std::vector<std::string> paths;
  remote::MountRegistryLock registry = remote::lock_mount_registry();
  for (const auto& record : registry.records()) paths.push_back(record.mount_path);
  return paths;
}

// Call without the registry lock: forget_mount takes it itself. An rclone drive first gets the
// time to upload the files it holds; what it still holds then is lost, and said so.
void unmount_own_drives(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    const remote::UploadState left = remote::wait_for_drive_uploads(path, kUnmountLimit);
    if (!left.done()) {
      const std::string line = "[tandemix] beim Beenden nicht hochgeladen auf " + lossy_text(path) + ": " +
                               std::to_string(left.queued) + " wartend, " + std::to_string(left.in_progress) +
                               " laufend\n";
      std::fputs(line.c_str(), stderr);
    }
    remote::unmount_path(path, kUnmountLimit);
    remote::forget_mount(path);
  }
}

// The folders whose network mounts the user made on this machine's desktop or through this
// program: the user's volume folders and the program's drive folder.
std::vector<std::string> own_volume_folders() {
  std::vector<std::string> folders;
  if (std::optional<std::string> user = volumes::volume_user_name()) {
    folders.push_back(join_path("/media", *user));
    folders.push_back(join_path("/run/media", *user));
  }
  if (Result<std::string> drives = remote::app_volumes_dir()) folders.push_back(drives.value());
  return folders;
}

// Network mounts strictly inside one of the folders (components compared, so "/media/annx"
// is not inside "/media/ann"), plus the own drives; nested ones first.
std::vector<std::string> network_mount_points(const std::vector<std::string>& folders,
                                              const std::vector<std::string>& own_drives) {
  const auto ours = [&](const std::string& point) {
    for (const auto& drive : own_drives) {
      if (path_equals(point, drive)) return true;
    }
    for (const auto& folder : folders) {
      if (relative_path_below(point, folder)) return true;
    }
    return false;
  };
  std::vector<std::string> points;
  for (const auto& [point, type] : volumes::read_mount_table()) {
    if (volumes::is_network_fs_type(type) && ours(point)) points.push_back(point);
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return points;
}

}  // namespace

bool clean_leftover_mounts() {
  Result<std::string> root = remote::app_volumes_dir();
  if (!root) return false;
  const std::set<std::string> mounted = volumes::system_mount_points();
  for_each_entry(root.value(), [&](const std::string& name, fs::file_type type) {
    if (type != fs::file_type::directory) return;
    const std::string path = join_path(root.value(), name);
    if (mounted.count(path)) remote::unmount_path(path);
    rmdir(path.c_str());
  });
  return true;
}

void delete_old_mount_logs() {
  Result<std::string> remote_dir = remote::app_remote_dir();
  if (!remote_dir) return;
  // Prefix and suffix are ASCII, so testing the bytes decides as testing the decoded name would.
  for_each_entry(remote_dir.value(), [&](const std::string& name, fs::file_type) {
    if (name.rfind("mount-", 0) == 0 && name.size() >= 4 &&
        name.compare(name.size() - 4, 4, ".log") == 0) {
      unlink(join_path(remote_dir.value(), name).c_str());
    }
  });
}

void unmount_all_on_exit() {
  const std::vector<std::string> own_drives = own_drive_paths();
  unmount_own_drives(own_drives);
  // The shares the program mounted by address through GVfs; one mounted before it is not noted.
  volumes::unmount_own_desktop_mounts(kUnmountLimit);
  const std::vector<std::string> folders = own_volume_folders();
  for (const auto& point : network_mount_points(folders, own_drives)) {
    if (run_unmount({point})) continue;
    // Detaching a share that may hold another program's open files is not ours to do.
    const bool own = std::any_of(own_drives.begin(), own_drives.end(),
                                 [&](const std::string& drive) { return path_equals(point, drive); });
    if (own) run_unmount({"-l", point});
  }
}

}  // namespace tandemix
