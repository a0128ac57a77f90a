/*
 * Runs mount(8) on a newly made folder and records the result as a drive once the folder is proven
 * to be a mount point that can be opened. mount_nfs sets the order: request checks, folder, child
 * process, proof, registry. From the moment the folder exists, each failing step calls discard
 * before it returns, so the registry only gains drives that passed the whole chain.
 */
#include "volumes/nfs_mount.h"

#include <dirent.h>
#include <errno.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "core/error_text.h"
#include "platform/child_handle.h"
#include "platform/text.h"
#include "remote/drive_folders.h"
#include "remote/drive_names.h"
#include "remote/mount_registry.h"
#include "volumes/nfs_plan.h"

namespace tandemix::volumes {
namespace {

using Clock = std::chrono::steady_clock;

IoError key(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

// Leaves neither mount nor folder. A server that no longer answers must not hold the thread:
// umount gets its time limit, then the folder (always one of our own) is detached lazily.
void discard(const std::string& folder, const NfsMountLimits& limits) {
  if (remote::is_mount_point(folder)) {
    remote::unmount_path(folder, limits.unmount);
    // Asked again because unmount_path can run out of time; MNT_DETACH takes the mount out of the
    // tree without waiting for the server.
    if (remote::is_mount_point(folder)) umount2(folder.c_str(), MNT_DETACH);
  }
  // rmdir removes only an empty folder, so a mount that is still there would make it fail rather
  // than cost the export a file.
  rmdir(folder.c_str());
}

// Runs mount(8) to its end or the deadline; the outcome, or the error key when it did not end.
Result<ChildOutcome> run_mount(const NfsSpec& spec, const std::string& folder, const NfsMountLimits& limits) {
  Result<ChildRequest> request = request_for(Program::Mount, nfs_mount_args(spec, folder));
  if (!request) return key(key_text("err.nfs.spawn", {request.error().text()}));
  request.value().own_process_group = true;  // mount.nfs runs below mount
  const auto deadline = Clock::now() + limits.deadline;
  Result<ChildHandle> child = ChildHandle::start(std::move(request.value()));
  if (!child) return key(key_text("err.nfs.spawn", {child.error().text()}));
  for (;;) {
    // Polled before the clock is read, so a child that ended during the last sleep reports its
    // outcome and not a timeout.
    if (std::optional<ChildOutcome> ended = child.value().poll()) return *ended;
    if (Clock::now() >= deadline) {
      child.value().kill();
      child.value().wait_for(std::chrono::seconds(5));
      return key("err.nfs.timeout");
    }
    std::this_thread::sleep_for(limits.poll);
  }
}

}  // namespace

std::optional<std::string> nfs_access_problem(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir) {
    closedir(dir);
    return std::nullopt;
  }
  // Saved first, because the stat below may overwrite errno.
  const int err = errno;
  std::optional<FolderOwner> owner;
  if (struct stat st{}; stat(folder.c_str(), &st) == 0) owner = FolderOwner{st.st_uid, st.st_gid, st.st_mode};
  return nfs_access_error(err, owner, getuid());
}

Result<std::string> mount_nfs(const NfsSpec& spec, const NfsMountLimits& limits) {
  if (auto failed = nfs_check_error(spec)) return key(*failed);
  if (auto refused = nfs_system_refusal(spec, NfsClient::Kernel)) return key(*refused);
  Result<std::pair<std::string, std::string>> made = remote::create_mount_dir(nfs_volume_name(spec));
  if (!made) return made.error();
  // The name can differ from the one asked for, as when "export" is taken and "export 2" is made;
  // the record's label must use this one.
  const auto& [folder, name] = made.value();
  Result<ChildOutcome> outcome = run_mount(spec, folder, limits);
  if (!outcome) {
    discard(folder, limits);
    return outcome.error();
  }
  // Both halves are needed: status 0 without a mount is a failure, and so is a mount whose program
  // then reported an error.
  if (!(outcome.value().succeeded() && remote::is_mount_point(folder))) {
    discard(folder, limits);
    const std::string& err = outcome.value().err;
    return key(nfs_failure_key(is_valid_utf8(err) ? std::string_view(err) : std::string_view()));
  }
  if (auto denied = nfs_access_problem(folder)) {
    discard(folder, limits);
    return key(*denied);
  }
  remote::MountRecord record;
  record.mount_path = folder;
  record.label = name;
  record.descriptor = nfs_descriptor(spec);
  {
    remote::MountRegistryLock registry = remote::lock_mount_registry();
    registry.records().push_back(std::move(record));
  }
  return folder;
}

}  // namespace tandemix::volumes
