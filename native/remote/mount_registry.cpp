/*
 * Keeps the list of mounted drives in one process-wide registry, answers which drive holds a path,
 * and takes drives down again. Readers copy the records under the lock and work on the copies, so
 * slow path resolution never happens while the lock is held. Taking a drive down has two steps:
 * unmount_path detaches the folder, then forget_mount drops the record and cleans up the helper,
 * files and folder. That order matters, because a folder that is still a mount point cannot be
 * removed.
 */
#include "remote/mount_registry.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "core/path_functions.h"
#include "platform/text.h"
#include "core/path_components.h"

namespace tandemix::remote {
namespace {

constexpr auto kHelperGrace = std::chrono::seconds(5);
// 5 s of grace at one look per 100 ms makes at most about 50 looks.
constexpr auto kHelperPoll = std::chrono::milliseconds(100);

IoError unmount_error(const char* key, const std::string& path) {
  return IoError::own(IoErrorKind::Other, key, path);
}

// The outcome of one unmount program; nothing when it could not be started.
std::optional<ChildOutcome> run_unmounter(Program program, std::vector<std::string> args,
                                          std::optional<std::chrono::milliseconds> limit) {
  Result<ChildRequest> request = request_for(program, std::move(args));
  if (!request) return std::nullopt;
  request.value().timeout = limit;
  Result<ChildOutcome> outcome = run_child(std::move(request.value()));
  if (!outcome) return std::nullopt;
  return std::move(outcome.value());
}

// Gives the helper time to end by itself once its mount is gone, and returns as soon as it has.
void end_helper(ChildHandle& helper) {
  const auto deadline = std::chrono::steady_clock::now() + kHelperGrace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (helper.poll()) return;
    std::this_thread::sleep_for(kHelperPoll);
  }
  // The helper may have ended during the last sleep, so it is looked at once more before being
  // killed.
  if (helper.poll()) return;
  helper.kill();
  helper.wait_for(std::chrono::seconds(1));  // reaped in the background should this run out
}

// An empty path stands for a file the drive does not have. A failed unlink is ignored, as the file
// may already be gone.
void remove_file(const std::string& path) {
  if (!path.empty()) unlink(path.c_str());
}

}  // namespace

MountRegistryLock lock_mount_registry() {
  // Never destroyed: threads may still look at it while the process ends.
  static MountRegistry* registry = new MountRegistry;
  return MountRegistryLock(*registry);
}

std::vector<MountRecord> copy_mount_records() {
  MountRegistryLock registry = lock_mount_registry();
  // The returned copy is complete before the lock is released. Copies share the helper's handle
  // with the registry.
  return registry.records();
}

std::optional<MountRecord> find_deepest_drive(const std::string& path,
                                              const std::function<bool(const MountRecord&)>& counts) {
  return find_deepest_drive(path, copy_mount_records(), counts);
}

std::optional<MountRecord> find_deepest_drive(const std::string& path, const std::vector<MountRecord>& records,
                                              const std::function<bool(const MountRecord&)>& counts) {
  std::optional<std::string> normalized;  // formed only once a record counts
  const MountRecord* best = nullptr;
  for (const MountRecord& r : records) {
    if (!counts(r)) continue;
    if (!normalized) normalized = normalize_path(path);
    if (!path_starts_with(*normalized, normalize_path(r.mount_path))) continue;
    // For "/m/a/b/c" with the records "/m/a" and "/m/a/b", both folders hold the path and the
    // longer one wins, 6 characters against 4. ">=" lets the later of two equally long folders
    // win.
    if (!best || r.mount_path.size() >= best->mount_path.size()) best = &r;
  }
  if (!best) return std::nullopt;
  return *best;
}

Status unmount_path(const std::string& path, std::optional<std::chrono::milliseconds> limit) {
  if (!is_mount_point(path)) return ok_status();
  // A relative path that starts with "-" would be read as an option.
  std::string target = path.front() == '/' ? path : "./" + path;
  // Only an umount that ran and failed leads on to fusermount3; one that could not be started ends
  // the attempt here.
  auto first = run_unmounter(Program::Umount, {target}, limit);
  if (!first) return unmount_error("err.remote.unmountFailed", path);
  if (first->succeeded()) return ok_status();
  auto second = run_unmounter(Program::Fusermount3, {"-u", target}, limit);
  if (!second) return unmount_error("err.remote.unmountFailed", path);
  if (second->succeeded()) return ok_status();
  // Only the output of fusermount3 decides between the two errors; a "busy" printed by umount is
  // not looked at. The text is lowered first so that "BUSY" matches too.
  std::string err = lossy_utf8(second->err);
  std::transform(err.begin(), err.end(), err.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (err.find("busy") != std::string::npos) return unmount_error("err.remote.busy", path);
  return unmount_error("err.remote.unmountFailed", path);
}

void forget_mount(const std::string& path) {
  // Paths are resolved on copies, without the lock (resolving can hang on a dead drive).
  const std::string wanted = canonical_or_unchanged(path);
  std::optional<std::string> match;
  for (const MountRecord& record : copy_mount_records()) {
    if (path_equals(canonical_or_unchanged(record.mount_path), wanted)) {
      match = record.mount_path;
      break;
    }
  }
  if (!match) {
    // rmdir refuses a folder that holds anything, and its failure is ignored.
    rmdir(path.c_str());
    return;
  }
  std::optional<MountRecord> removed;
  {
    MountRegistryLock registry = lock_mount_registry();
    auto& records = registry.records();
    // The list may have changed since the copy was taken, so the record is searched again, now by
    // its exact stored path, which needs no file access.
    auto it = std::find_if(records.begin(), records.end(),
                           [&](const MountRecord& record) { return record.mount_path == *match; });
    if (it == records.end()) return;  // forgotten meanwhile by another caller
    // Moved out so that the wait for the helper, which can take seconds, runs after the lock is
    // released.
    removed = std::move(*it);
    records.erase(it);
  }
  if (removed->helper) end_helper(*removed->helper);
  remove_file(removed->log_path);
  remove_file(removed->rc_socket_path);
  if (removed->askpass_path) remove_file(*removed->askpass_path);
  rmdir(removed->mount_path.c_str());
}

}  // namespace tandemix::remote
