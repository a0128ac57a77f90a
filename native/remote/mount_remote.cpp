#include "remote/mount_remote.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "core/path_text.h"
#include "platform/child_handle.h"
#include "platform/random_text.h"
#include "platform/text.h"
#include "remote/drive_folders.h"
#include "remote/drive_names.h"
#include "remote/known_hosts.h"
#include "remote/mount_log.h"
#include "remote/mount_registry.h"
#include "remote/own_mount.h"
#include "core/path_components.h"
#include "remote/rclone_env.h"
#include "remote/rclone_errors.h"
#include "remote/rclone_paths.h"
#include "remote/rclone_run.h"
#include "remote/remote_spec_checks.h"
#include "remote/sftp_login.h"
#include "platform/folder_reader.h"

namespace tandemix::remote {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWaitStep = std::chrono::milliseconds(200);

IoError key(const char* k) { return IoError::own(IoErrorKind::Other, k); }

// The folder made for the drive and its log, open for the helper.
struct DriveFolder {
  std::string path;
  std::string name;
  std::string log_path;
  int log_fd = -1;
  ~DriveFolder() {
    if (log_fd >= 0) close(log_fd);
  }
};

// The folder's listing reads to its end without an error.
bool can_list(const std::string& folder) { return read_folder(folder).ok(); }

// A working drive: a mount whose server answers, listed to the end, still mounted afterwards.
// sshfs mounts before its login completes and unmounts when the login is refused, so a single
// look at the folder could see the mount, or the plain folder left behind, and take either for a
// working drive.
bool serves_its_folder(const std::string& folder) {
  return is_answering_mount_point(folder) && can_list(folder) && is_answering_mount_point(folder);
}

enum class Waited { Ready, Exited, TimedOut };

// One look at the folder, on a thread of its own: while a login hangs, the first request to the
// mount blocks until the helper gives up or is killed, and the deadline must still count.
class FolderCheck {
 public:
  explicit FolderCheck(std::string folder) : state_(std::make_shared<State>()) {
    std::thread([state = state_, folder = std::move(folder)] {
      const bool serving = serves_its_folder(folder);
      std::lock_guard lock(state->mu);
      state->result = serving;
      state->done.notify_all();
    }).detach();
  }
  // The answer, or none when the deadline came first.
  std::optional<bool> wait_until(Clock::time_point deadline) {
    std::unique_lock lock(state_->mu);
    state_->done.wait_until(lock, deadline, [&] { return state_->result.has_value(); });
    return state_->result;
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable done;
    std::optional<bool> result;  // guarded by mu
  };
  std::shared_ptr<State> state_;
};

// Until the folder serves its listing (and `also_ready` agrees), the helper has ended, or the
// deadline has passed; checked every 200 ms.
Waited wait_for_mount(const std::string& folder, const ChildHandle& helper, Clock::time_point deadline,
                      const std::function<bool()>& also_ready) {
  for (;;) {
    const std::optional<bool> serving = FolderCheck(folder).wait_until(deadline);
    if (!serving) return helper.poll() ? Waited::Exited : Waited::TimedOut;
    // A helper that has ended serves nothing, whatever the folder showed a moment ago.
    if (helper.poll()) return Waited::Exited;
    if (*serving && (!also_ready || also_ready())) return Waited::Ready;
    if (Clock::now() >= deadline) return Waited::TimedOut;
    std::this_thread::sleep_for(kWaitStep);
  }
}

// Ends a helper that did not make a working drive: no process, no mount and no folder stay (a
// FUSE helper killed after mounting would leave a dead mount that even rmdir cannot remove).
void discard(ChildHandle& helper, const std::string& folder) {
  helper.kill();
  helper.wait_for(std::chrono::seconds(5));
  // A mount the helper had under way can land after the helper is gone: rmdir then meets a dead
  // mount ("not connected"), which is unmounted in turn.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (is_mount_point(folder)) unmount_path(folder, std::chrono::seconds(15));
    if (rmdir(folder.c_str()) == 0 || errno == ENOENT) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The record of a working server drive; the caller adds what its kind of helper needs.
MountRecord drive_record(const RemoteSpec& spec, const DriveFolder& drive, std::shared_ptr<ChildHandle> helper) {
  MountRecord record;
  record.mount_path = drive.path;
  record.label = drive.name;
  record.descriptor = remote_descriptor(spec);
  record.log_path = drive.log_path;
  record.spec = spec;
  record.helper = std::move(helper);
  return record;
}

void register_drive(MountRecord record) {
  MountRegistryLock registry = lock_mount_registry();
  registry.records().push_back(std::move(record));
}

std::string sshfs_location(const RemoteSpec& spec) {
  std::string_view host = spec.host;
  while (!host.empty() && host.front() == '[') host.remove_prefix(1);
  while (!host.empty() && host.back() == ']') host.remove_suffix(1);
  const std::string user = host.find(':') != std::string_view::npos
                               ? spec.username + "@[" + std::string(host) + "]"
                               : spec.username + "@" + std::string(host);
  const std::string_view path = trim_white_space(spec.path);
  return user + ":" + (path.empty() || path == "/" ? std::string("/") : std::string(path));
}

// ssh reads the option's value with backslash escapes: each backslash doubled, each space
// preceded by two backslashes (the path lies in the user's data folder and may hold spaces).
std::string escaped_known_hosts(const std::string& path) {
  std::string out;
  for (char c : lossy_utf8(path)) {
    if (c == '\\') out += "\\\\";
    else if (c == ' ') out += "\\\\ ";
    else out += c;
  }
  return out;
}

Result<std::string> mount_sshfs(const RemoteSpec& spec, const std::string& password, DriveFolder& drive,
                                const std::string& known_hosts, const MountLimits& limits) {
  Result<ChildRequest> request = request_for(Program::Sshfs);
  if (!request) return IoError::own(IoErrorKind::NotFound, "SSHFS ist nicht installiert. Bitte SSHFS für macFUSE installieren.");
  Result<std::string> askpass = write_askpass_script();
  if (!askpass) return askpass.error();
  // Options first and "--" before the location, so that a user name beginning with "-" can
  // never be read as an option. FUSE on this system refuses "volname=", so it is left out.
  request.value().args = {"-f", "-p", std::to_string(effective_port(spec)), "-o", "StrictHostKeyChecking=yes",
                          "-o", "UserKnownHostsFile=" + escaped_known_hosts(known_hosts),
                          "-o", "GlobalKnownHostsFile=/dev/null", "-o", "reconnect", "-o", "dcache_timeout=1",
                          "-o", "entry_timeout=1", "-o", "attr_timeout=1", "-o", "auto_cache",
                          "-o", "workaround=createmode", "--", sshfs_location(spec), drive.path};
  request.value().env = {{"SSH_ASKPASS", askpass.value()},
                         {"SSH_ASKPASS_REQUIRE", "force"},
                         {"DISPLAY", "tandemix-sshfs"},
                         {std::string(kAskpassPasswordVariable), password}};
  request.value().output_file = drive.log_fd;
  request.value().own_process_group = true;  // ssh runs below sshfs
  const auto started_at = Clock::now();
  Result<ChildHandle> helper = ChildHandle::start(std::move(request.value()));
  if (!helper) {
    unlink(askpass.value().c_str());
    rmdir(drive.path.c_str());
    return IoError::own(IoErrorKind::Other, "SFTP-Dateisystem konnte nicht gestartet werden");
  }
  auto process = std::make_shared<ChildHandle>(std::move(helper.value()));
  switch (wait_for_mount(drive.path, *process, started_at + limits.ready, nullptr)) {
    case Waited::Ready:
      break;
    case Waited::Exited:
      discard(*process, drive.path);
      unlink(askpass.value().c_str());
      return key(classify_sshfs_log(read_mount_log(drive.log_path)).c_str());
    case Waited::TimedOut:
      discard(*process, drive.path);
      unlink(askpass.value().c_str());
      return key("err.remote.mountTimeout");
  }
  MountRecord record = drive_record(spec, drive, std::move(process));
  record.askpass_path = askpass.value();
  register_drive(std::move(record));
  return drive.path;
}

// The address rclone printed for its remote control: "Serving remote control on http://…/".
std::optional<std::string> rc_address(const std::string& log) {
  static constexpr std::string_view kMark = "Serving remote control on ";
  const size_t at = log.find(kMark);
  if (at == std::string::npos) return std::nullopt;
  const size_t start = at + kMark.size();
  const size_t end = log.find_first_of(" \r\n", start);
  if (end == std::string::npos) return std::nullopt;  // the line is not complete yet
  return log.substr(start, end - start);
}

// Lists the server's root once, briefly, before anything is mounted.
Result<Unit> probe(const std::string& rclone, const RemoteSpec& spec, const EnvPairs& settings,
                   const MountLimits& limits) {
  ChildRequest request = rclone_request(
      rclone, {"lsf", "--max-depth", "1", "--format", "p", "--contimeout", "8s", "--timeout", "12s", "--retries", "1",
               "--low-level-retries", "1", remote_rclone_root(spec)},
      settings);
  request.timeout = limits.probe;
  request.on_out_line = [](std::string_view) {};  // the listing itself is not needed
  Result<ChildOutcome> outcome = run_child(std::move(request));
  if (!outcome) return key("err.remote.mountFailed");
  if (outcome.value().end == ChildEnd::TimedOut) return key("err.remote.mountTimeout");
  if (outcome.value().succeeded()) return Unit{};
  return key(classify_connection_error(lossy_utf8(outcome.value().err)).c_str());
}

Result<std::string> mount_rclone(const RemoteSpec& spec, const std::string& password, DriveFolder& drive,
                                 const MountLimits& limits) {
  Result<std::string> rclone = find_rclone_binary();
  if (!rclone) return rclone.error();
  Result<std::string> obscured = obscure_password(rclone.value(), password);
  if (!obscured) return obscured.error();
  const EnvPairs settings = build_remote_rclone_env(spec, obscured.value());
  if (Result<Unit> probed = probe(rclone.value(), spec, settings, limits); !probed) {
    // Only recognised failures stop an SMB mount: some servers refuse the listing yet mount.
    const bool try_anyway = spec.protocol == RemoteProtocol::Smb && probed.error().text() == "err.remote.mountFailed";
    if (!try_anyway) {
      rmdir(drive.path.c_str());
      return probed.error();
    }
  }
  Result<std::string> support = app_remote_dir();
  if (!support) return support.error();
  // rclone here cannot serve its remote control on a unix socket: it listens on a loopback port
  // with a login made for this drive, handed over in the environment.
  RcControl rc{"", random_hex(16), random_hex(16)};
  EnvPairs env = settings;
  env.emplace_back("RCLONE_RC_USER", rc.user);
  env.emplace_back("RCLONE_RC_PASS", rc.pass);
  ChildRequest request = rclone_request(
      rclone.value(),
      {"mount", remote_rclone_root(spec), drive.path, "--vfs-cache-mode", "full", "--dir-cache-time", "20s", "--rc",
       "--rc-addr", "127.0.0.1:0", "--volname", drive.name, "--cache-dir", join_path(support.value(), "cache")},
      env);
  request.output_file = drive.log_fd;
  request.own_process_group = true;
  const auto started_at = Clock::now();
  Result<ChildHandle> helper = ChildHandle::start(std::move(request));
  if (!helper) {
    rmdir(drive.path.c_str());
    return key("err.remote.mountFailed");
  }
  auto process = std::make_shared<ChildHandle>(std::move(helper.value()));
  const auto rc_known = [&] {
    if (auto url = rc_address(read_mount_log(drive.log_path))) rc.url = *url;
    return !rc.url.empty();
  };
  switch (wait_for_mount(drive.path, *process, started_at + limits.ready, rc_known)) {
    case Waited::Ready:
      break;
    case Waited::Exited:
      discard(*process, drive.path);
      return key(classify_connection_error(read_mount_log(drive.log_path)).c_str());
    case Waited::TimedOut:
      discard(*process, drive.path);
      return key("err.remote.mountTimeout");
  }
  MountRecord record = drive_record(spec, drive, std::move(process));
  record.obscured_password = obscured.value();
  record.rc = rc;
  register_drive(std::move(record));
  return drive.path;
}

}  // namespace

Result<std::string> mount_remote(const RemoteSpec& spec, const std::string& password, bool allow_insecure,
                                 const MountLimits& limits) {
  if (Status valid = validate_remote_spec(spec, allow_insecure); !valid) return valid.error();
  if (password.empty()) return key("err.remote.emptyPassword");
  std::string known_hosts;
  if (spec.protocol == RemoteProtocol::Sftp) {
    Result<bool> known = is_host_key_known(spec.host, effective_port(spec));
    if (!known) return known.error();
    if (!known.value()) return key("err.remote.hostKeyUnknown");
    Result<std::string> file = known_hosts_file();
    if (!file) return file.error();
    known_hosts = file.value();
  }
  const std::string_view label = trim_white_space(spec.label);
  const std::optional<std::string> name = sanitize_volume_name(label.empty() ? spec.host : spec.label);
  if (!name) return key("err.remote.label");
  Result<std::pair<std::string, std::string>> folder = create_mount_dir(*name);
  if (!folder) return folder.error();
  Result<std::string> support = app_remote_dir();
  if (!support) return support.error();
  DriveFolder drive;
  drive.path = folder.value().first;
  drive.name = folder.value().second;
  drive.log_path = join_path(support.value(), "mount-" + drive.name + ".log");
  Result<int> log = open_mount_log(drive.log_path);
  if (!log) return log.error();
  drive.log_fd = log.value();
  if (spec.protocol == RemoteProtocol::Sftp) return mount_sshfs(spec, password, drive, known_hosts, limits);
  return mount_rclone(spec, password, drive, limits);
}

UploadState wait_for_drive_uploads(const std::string& path, std::chrono::milliseconds limit) {
  const std::string wanted = canonical_or_unchanged(path);
  for (const MountRecord& record : copy_mount_records()) {
    if (record.rc && path_equals(canonical_or_unchanged(record.mount_path), wanted)) {
      return wait_for_rclone_uploads(*record.rc, limit);
    }
  }
  return {};
}

Status unmount_and_forget(const std::string& path, std::chrono::milliseconds upload_limit) {
  // A closed file goes up only after a delay; unmounting before that would lose it.
  if (!wait_for_drive_uploads(path, upload_limit).done()) return key("err.remote.busy");
  if (Status unmounted = unmount_path(path); !unmounted) return unmounted;
  forget_mount(path);
  return ok_status();
}

Status unmount_remote(const std::string& path) {
  if (!is_own_mount(path)) return key("err.remote.notOurs");
  return unmount_and_forget(path);
}

}  // namespace tandemix::remote
