#include "shell/cleanup.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/child_process.h"
#include "remote/mount_registry.h"
#include "core/path_text.h"
#include "volumes/mount_table.h"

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

void unmount_own_drives() {
  std::vector<std::string> paths;
  {
    remote::MountRegistryLock registry = remote::lock_mount_registry();
    for (const auto& record : registry.records()) paths.push_back(record.mount_path);
  }
  // Without the lock: forget_mount takes it itself.
  for (const auto& path : paths) {
    remote::unmount_path(path, kUnmountLimit);
    remote::forget_mount(path);
  }
}

// Network mounts of the whole system, not only the program's own; nested ones first.
std::vector<std::string> network_mount_points() {
  std::vector<std::string> points;
  for (const auto& [point, type] : volumes::read_mount_table()) {
    if (volumes::is_network_fs_type(type)) points.push_back(point);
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
  unmount_own_drives();
  for (const auto& point : network_mount_points()) {
    if (!run_unmount({point})) run_unmount({"-l", point});
  }
}

}  // namespace tandemix
