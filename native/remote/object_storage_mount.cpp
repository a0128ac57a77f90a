/*
 * Registers an object-storage profile as a drive once a single rclone listing has shown that the
 * storage answers. The checks that leave nothing on disk come first: the rclone binary, the label
 * and the probe. Then follow the folder, the socket path, the log and, last, the registry record
 * that makes the drive findable. The command puts the profile check and the loading of the secret
 * in front of this.
 */
#include "remote/object_storage_mount.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/path_text.h"
#include "platform/text.h"
#include "remote/drive_folders.h"
#include "remote/drive_names.h"
#include "remote/keychain.h"
#include "remote/mount_registry.h"
#include "remote/object_storage_rclone.h"
#include "remote/rclone_env.h"
#include "remote/rclone_errors.h"
#include "remote/sftp_login.h"

namespace tandemix::remote {
namespace {

IoError key(std::string k) { return IoError::own(IoErrorKind::Other, std::move(k)); }

}  // namespace

Result<std::string> mount_object_storage_profile(const ObjectStorageProfile& profile, const std::string& secret) {
  Result<std::string> rclone = find_rclone_binary();
  if (!rclone) return rclone.error();
  const std::optional<std::string> label = sanitize_volume_name(profile.name);
  if (!label) return key("err.remote.label");
  // Short time limits and a single try, so a wrong address or key is reported soon. "lsd" lists
  // only folders at the container root, which is enough to use the address and the login.
  ChildRequest probe = object_storage_rclone_request(
      rclone.value(), profile, secret,
      {"lsd", "--contimeout", "10s", "--timeout", "20s", "--retries", "1", object_storage_container_root(profile)});
  const Result<ChildOutcome> probed = run_child(std::move(probe));
  // A child that could not be run gives the general key; one that ran and failed is classified by
  // its error output.
  if (!probed) return key("err.remote.mountFailed");
  if (!probed.value().succeeded()) return key(classify_connection_error(lossy_utf8(probed.value().err)));

  const auto made = create_mount_dir(*label);
  if (!made) return made.error();
  // `name` and not `label` goes into the log's file name and the record. Both names refer into
  // `made`, which must outlive `fail`.
  const auto& [folder, name] = made.value();
  // Steps after the folder exists: a failure removes it again (never recursively).
  const auto fail = [&folder](IoError error) -> Result<std::string> {
    ::rmdir(folder.c_str());
    return error;
  };
  // Only the path is recorded. A leftover file there is removed first; if there is none, the
  // unlink fails without effect.
  const Result<std::string> socket = unique_socket_path();
  if (!socket) return fail(socket.error());
  ::unlink(socket.value().c_str());
  const Result<std::string> remote_dir = app_remote_dir();
  if (!remote_dir) return fail(remote_dir.error());
  const std::string log = join_path(remote_dir.value(), "mount-" + name + ".log");
  // Opened only to create or empty the log and to find out now whether it can be written. The mode
  // 0600 applies only to a newly created file.
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(key("err.remote.mountFailed"));
  ::close(fd);

  MountRecord record;
  record.mount_path = folder;
  record.label = name;
  record.descriptor = object_storage_descriptor(profile);
  record.rc_socket_path = socket.value();
  record.log_path = log;
  record.home_path = folder;
  // This field marks the record as object storage for the look-ups. Later operations load the
  // secret by the profile's id.
  record.object_storage = profile;
  // The last step, so a drive whose folder or log could not be made is not registered. The
  // registry lock is held for this statement only.
  lock_mount_registry().records().push_back(std::move(record));
  return folder;
}

CommandResult mount_object_storage_command(const CommandArgs& args, const CommandContext&) {
  const ObjectStorageProfile profile = deserialize_object_storage_profile(args.record("profile")).value();
  if (auto invalid = validate_object_storage_profile(profile)) return CommandError{*invalid};
  const Result<std::string> secret = load_object_storage_secret(profile.id);
  if (!secret) return CommandError{secret.error().text()};
  const Result<std::string> folder = mount_object_storage_profile(profile, secret.value());
  if (!folder) return CommandError{folder.error().text()};
  return folder.value();
}

}  // namespace tandemix::remote
