/*
 * Runs rclone as a child process for one item and turns its end into a RouteResult. The item
 * passes the checks first (protocol, spec, cancel, registry), then the drive's side of the path,
 * the binary and the password are worked out, and only then does a transfer start. rclone's error
 * output serves twice: each line feeds the progress events and is collected for the failure
 * message. A cancel before or during the transfer comes back as false, which rclone_transfer_item
 * reports as abandoned instead of failed.
 */
#include "jobs/rclone_route.h"

#include <sys/stat.h>

#include <mutex>

#include "jobs/rclone_stats.h"
#include "jobs/route_progress.h"
#include "platform/text.h"
#include "remote/keychain.h"
#include "remote/mount_registry.h"
#include "core/path_components.h"
#include "remote/rclone_env.h"
#include "remote/rclone_paths.h"
#include "remote/rclone_rc.h"
#include "remote/rclone_run.h"
#include "remote/remote_spec_checks.h"
#include "remote/sftp_login.h"

namespace tandemix {
namespace {

IoError own(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

// Older rclone stops with "unknown flag" on options it lacks; asked once per process.
bool rclone_knows_dir_modtime_flag(const std::string& rclone) {
  // The first answer serves the whole process, whatever path later calls pass. If the help text
  // cannot be had, `known` stays false and the flag is left out from then on.
  static std::once_flag once;
  static bool known = false;
  std::call_once(once, [&] {
    ChildRequest request = remote::rclone_request(rclone, {"help", "flags"}, {});
    request.timeout = std::chrono::seconds(15);
    auto outcome = run_child(std::move(request));
    known = outcome && outcome.value().out.find("--no-update-dir-modtime") != std::string::npos;
  });
  return known;
}

// Whether the drive is still one of the program's: a record with the same folder and server.
bool still_registered(const remote::RemoteMountMatch& drive) {
  const std::string wanted = canonical_or_unchanged(drive.mount_path);
  const std::string descriptor = remote::remote_descriptor(drive.spec);
  for (const remote::MountRecord& r : remote::copy_mount_records()) {
    // Both must match: the same folder now serving another server is a different drive. Folders
    // are compared in canonical form, so two spellings of one path agree.
    if (r.descriptor == descriptor && path_equals(canonical_or_unchanged(r.mount_path), wanted)) {
      return true;
    }
  }
  return false;
}

struct Password {
  std::string obscured;
  std::string plain;  // empty unless read from the keychain; masked in messages
};

// A recorded obscured password is used directly, and `plain` stays empty. Otherwise the keychain's
// password is obscured by rclone, and the plain text is kept so that failure messages can mask it.
Result<Password> password_for(const remote::RemoteMountMatch& drive, const std::string& rclone) {
  if (drive.obscured_password && !drive.obscured_password->empty()) return Password{*drive.obscured_password, {}};
  auto stored = remote::read_remote_password(drive.spec);
  if (!stored) return stored.error();
  auto plain = remote::empty_password_error(stored.value());
  if (!plain) return plain.error();
  auto obscured = remote::obscure_password(rclone, plain.value());
  if (!obscured) return obscured.error();
  return Password{obscured.value(), plain.value()};
}

// Answers false when the item was abandoned.
Result<bool> transfer(const RoutedItem& item, const remote::RemoteMountMatch& drive, CopyContext& context,
                      RcloneDirection direction) {
  if (drive.spec.protocol == remote::RemoteProtocol::Sftp) return own("err.remote.notOurs");
  if (Status valid = remote::validate_remote_spec(drive.spec, true); !valid) return valid.error();
  if (context.cancel.is_cancelled()) return false;
  // The look-up that chose this route may be out of date, so the registry is asked again just
  // before the work.
  if (!still_registered(drive)) return own("err.remote.notOurs");

  const bool download = direction == RcloneDirection::Download;
  auto drive_side = remote::remote_rclone_path(download ? item.source : item.destination, drive.mount_path, drive.spec);
  if (!drive_side) return drive_side.error();
  struct stat meta {};
  // lstat does not follow links, so a link to a folder counts as no folder; neither does a source
  // that cannot be examined. Both go through "copyto".
  const bool folder = lstat(item.source.c_str(), &meta) == 0 && S_ISDIR(meta.st_mode);

  auto rclone = remote::find_rclone_binary();
  if (!rclone) return rclone.error();
  auto password = password_for(drive, rclone.value());
  if (!password) return password.error();

  // Only one side is ever a remote path. Within a drive, the source stays a path below the mount
  // folder and just the destination becomes remote, as for an upload.
  const std::string source = download ? drive_side.value() : lossy_utf8(item.source);
  const std::string destination = download ? lossy_utf8(item.destination) : drive_side.value();
  const auto env = remote::build_remote_rclone_env(drive.spec, password.value().obscured);
  const std::string_view failed = remote::direct_copy_failed_sentence(drive.spec.protocol);
  // "copy" does not make the folder it copies into, and some servers (ftp-srv) refuse the upload
  // into a missing one.
  if (folder && !download) {
    ChildRequest mkdir = remote::rclone_request(rclone.value(), rclone_mkdir_args(destination), env);
    mkdir.cancel = context.cancel.get();
    auto made = run_child(std::move(mkdir));
    if (!made) return own("Übertragung konnte nicht gestartet werden");
    if (made.value().end == ChildEnd::Cancelled) return false;
    if (!made.value().succeeded()) {
      return own(remote::tool_failure_message(failed, made.value().err, password.value().plain));
    }
  }
  ChildRequest request = remote::rclone_request(
      rclone.value(),
      rclone_copy_args(folder, source, destination, item.item.overwrite, rclone_knows_dir_modtime_flag(rclone.value())),
      env);
  request.cancel = context.cancel.get();
  // collect_rclone_stderr: every line kept for the message and read for progress as it comes.
  RcloneProgress progress{context, lossy_utf8(item.source)};
  // Lives across all lines of the run, so a later, lower percentage from rclone sends no event.
  std::uint8_t highest = 0;
  std::string collected;
  request.on_err_line = [&](std::string_view line) {
    if (!collected.empty()) collected.push_back('\n');
    collected.append(line);
    for (const RcloneUpdate& update : parse_rclone_stats_line(highest, line)) emit_rclone_progress(progress, update);
  };
  // Sent directly because the parser never yields 0: it reports only values above `highest`, which
  // starts at 0.
  emit_rclone_progress(progress, {0, std::nullopt});
  auto outcome = run_child(std::move(request));
  if (!outcome) return own("Übertragung konnte nicht gestartet werden");
  // Checked before success, so that a killed rclone does not turn into an error message.
  if (outcome.value().end == ChildEnd::Cancelled) return false;
  if (!outcome.value().succeeded()) return own(remote::tool_failure_message(failed, collected, password.value().plain));
  // The parser stops at 99; 100 is shown only once rclone has ended successfully.
  emit_rclone_progress(progress, {100, std::nullopt});
  if (!download) remote::forget_rclone_vfs_dirs(drive.mount_path, {item.destination});
  return true;
}

}  // namespace

std::vector<std::string> rclone_copy_args(bool folder, const std::string& source, const std::string& destination,
                                          bool overwrite, bool dir_modtime_flag) {
  std::vector<std::string> args = {folder ? "copy" : "copyto", "--transfers", "4", "--checkers", "1",
                                    "--contimeout", "15s", "--timeout", "2m", "--retries", "3",
                                    "--retries-sleep", "3s", "--low-level-retries", "10"};
  if (dir_modtime_flag) args.push_back("--no-update-dir-modtime");
  // The progress parser relies on these: "-v" lets rclone log each copied file, and the statistics
  // come as single lines at NOTICE level.
  args.insert(args.end(), {"--stats", "500ms", "--stats-one-line", "--stats-log-level", "NOTICE", source,
                           destination, "-v"});
  // Without it rclone skips a file whose size and modification time already match the destination.
  if (overwrite) args.push_back("--ignore-times");
  return args;
}

std::vector<std::string> rclone_mkdir_args(const std::string& folder) {
  return {"mkdir", "--contimeout", "15s", "--timeout", "2m", "--low-level-retries", "10", folder};
}

RouteResult rclone_transfer_item(const RoutedItem& item, const remote::RemoteMountMatch& drive, CopyContext& context,
                                 RcloneDirection direction) {
  if (is_temporary_source(item.source)) return RouteResult::done_with_skips();
  send_transfer_start(context, lossy_utf8(item.source));
  auto sent = transfer(item, drive, context, direction);
  if (!sent) return RouteResult::failed(item.source + ": " + sent.error().text());
  return sent.value() ? RouteResult::done() : RouteResult::abandoned();
}

}  // namespace tandemix
