#include "shell/open_commands.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "bridge/clipboard_text.h"
#include "core/error_text.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/child_process.h"
#include "remote/object_storage_lookup.h"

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

}  // namespace

CommandResult open_default_command(const CommandArgs& args, const CommandContext&) {
  const std::string path = expand_tilde(args.text("path"));
  // A file on an object-storage drive is fetched into the object-open cache first (the drive
  // folder holds no files). That fetch needs the object-storage services (the secret look-up,
  // object_storage_rclone_path, run_object_storage_rclone, object_storage_failure_message),
  // which this build does not have yet: such a path starts nothing.
  if (remote::find_object_storage_mount(path)) {
    return CommandError{"Object-storage access is not available yet"};
  }
  // As a file URI, so that no path can be taken for an address of another kind; "--" ends the
  // options.
  auto request = request_for(Program::Gio, {"open", "--", bridge::file_uri(path)});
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
