#include "shell/open_commands.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "bridge/clipboard_text.h"
#include "core/error_text.h"
#include "drives/resolve_drive.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/child_process.h"
#include "platform/file_counter.h"
#include "platform/text.h"
#include "remote/drive_folders.h"
#include "remote/keychain.h"
#include "remote/object_storage_lookup.h"
#include "remote/object_storage_rclone.h"
#include "core/path_components.h"

namespace tandemix {

namespace {

// "open exit Some(n)" for an exit status n, "open exit None" for an end by a signal.
std::string open_exit_text(const ChildOutcome& outcome) {
  if (outcome.end == ChildEnd::Exited && outcome.code >= 0) {
    return "open exit Some(" + std::to_string(outcome.code) + ")";
  }
  return "open exit None";
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder a terminal opens in: the path itself when it is a folder, else its parent; a path
// without a parent as it is.
std::string terminal_folder(const std::string& path) {
  if (is_folder(path)) return path;
  const auto split = split_last_component(path);
  if (!split || split->parent.empty()) return path;
  return std::string(split->parent);
}

IoError own_error(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

// Downloads the object at the mount's path into "object-open-cache" as
// "<pid>-<n>-<name>", a new copy on every call; answers the copy's path.
Result<std::string> fetch_for_opening(const remote::ObjectStorageMount& mount) {
  const Result<std::string> secret = remote::load_object_storage_secret(mount.profile.id);
  if (!secret) return secret.error();
  const Result<std::string> object = remote::object_storage_rclone_path(mount);
  if (!object) return object.error();
  const auto split = split_last_component(mount.path);
  if (!relative_path_below(mount.path, mount.mount_path) || !split || !is_valid_utf8(split->name)) {
    return own_error("Ungültiger Objekt-Speicher-Dateiname");
  }
  const Result<std::string> remote_dir = remote::app_remote_dir();
  if (!remote_dir) return remote_dir.error();
  const std::string cache = join_path(remote_dir.value(), "object-open-cache");
  std::error_code failed;
  std::filesystem::create_directories(cache, failed);
  if (failed) return own_error("Objekt-Speicher-Cache konnte nicht erstellt werden");
  const std::string local = join_path(cache, std::to_string(::getpid()) + "-" + std::to_string(next_file_counter()) +
                                                 "-" + std::string(split->name));
  const Result<ChildOutcome> run = remote::run_object_storage_rclone(
      mount.profile, secret.value(),
      {"copyto", "--transfers", "1", "--checkers", "1", "--contimeout", "15s", "--timeout", "2m", "--retries", "3",
       object.value(), local});
  if (!run) return run.error();
  if (!run.value().succeeded()) {
    ::unlink(local.c_str());
    return own_error(remote::object_storage_failure_message(run.value().err, secret.value()));
  }
  return local;
}

}  // namespace

CommandResult open_default_command(const CommandArgs& args, const CommandContext&) {
  const std::string path = expand_tilde(args.text("path"));
  // A file on an object-storage drive is fetched into the object-open cache first (the drive
  // folder holds no files); the copy is opened instead.
  std::string target = path;
  const drives::Drive drive = drives::resolve_drive(path);
  if (const auto* mount = drive.object_storage()) {
    auto fetched = fetch_for_opening(*mount);
    if (!fetched) return CommandError{fetched.error().text()};
    target = fetched.value();
  }
  // As a file URI, so that no path can be taken for an address of another kind; "--" ends the
  // options.
  auto request = request_for(Program::Gio, {"open", "--", bridge::file_uri(target)});
  if (!request) return CommandError{request.error().text()};
  auto outcome = run_child(std::move(request.value()));
  if (!outcome) return CommandError{outcome.error().text()};
  if (!outcome.value().succeeded()) return CommandError{open_exit_text(outcome.value())};
  return nullptr;
}

CommandResult open_terminal_command(const CommandArgs& args, const CommandContext&) {
  const std::string folder = terminal_folder(expand_tilde(args.text("path")));
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return CommandError{path_error_text(folder, IoError::from_errno(errno))};
  if (!S_ISDIR(st.st_mode)) return CommandError{path_error_text(folder, IoError::from_errno(ENOTDIR))};
  auto request = request_for(Program::XTerminalEmulator);
  if (!request) return CommandError{request.error().text()};
  // The folder is only ever the working folder: never an argument, never part of a command line.
  request.value().working_dir = folder;
  auto started = start_detached(std::move(request.value()));
  if (!started) return CommandError{started.error().text()};
  return nullptr;
}

CommandResult open_in_editor_command(const CommandArgs& args, const CommandContext&) {
  const std::string path = expand_tilde(args.text("path"));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return CommandError{path_error_text(path, IoError::from_errno(errno))};
  // The text editor whatever the file's own type (a .json file too).
  std::unique_ptr<GAppInfo, decltype(&g_object_unref)> editor(
      g_app_info_get_default_for_type("text/plain", FALSE), g_object_unref);
  if (!editor) return CommandError{"Kein Standard-Texteditor eingerichtet"};
  GFile* file = g_file_new_for_path(path.c_str());
  GList files{file, nullptr, nullptr};
  GError* error = nullptr;
  const gboolean launched = g_app_info_launch(editor.get(), &files, nullptr, &error);
  g_object_unref(file);
  if (!launched) {
    std::string message = error && error->message ? error->message : "Editor konnte nicht gestartet werden";
    g_clear_error(&error);
    return CommandError{message};
  }
  return nullptr;
}

CommandResult open_privacy_settings_command(const CommandArgs&, const CommandContext&) {
  return CommandError{"Datenschutz-Einstellungen sind auf diesem System nicht verfügbar"};
}

}  // namespace tandemix
