#include "shell/command_table.h"

#include <cstddef>
#include <unordered_map>

#include "browse/browse_commands.h"
#include "browse/delete_commands.h"
#include "browse/favorite_commands.h"
#include "browse/file_commands.h"
#include "browse/inspect_commands.h"
#include "core/record_readers.h"
#include "jobs/job_commands.h"
#include "jobs/job_item.h"
#include "jobs/sync_preview_commands.h"
#include "remote/remote_commands.h"
#include "remote/object_storage_import.h"
#include "remote/object_storage_mount.h"
#include "remote/object_storage_profile.h"
#include "remote/remote_spec.h"
#include "shell/app_menu.h"
#include "bridge/desktop_commands.h"
#include "bridge/icon_commands.h"
#include "shell/open_commands.h"
#include "bridge/open_with_commands.h"
#include "shell/promise_commands.h"
#include "shell/restart.h"
#include "volumes/network_delete_command.h"
#include "volumes/network_share_commands.h"
#include "volumes/nfs_commands.h"
#include "volumes/nfs_spec.h"
#include "volumes/volume_commands.h"

// Wiring a command. Its row names the body in the fourth column. A body is a function (or
// captureless lambda) of the form
//
//   CommandResult list_dir_command(const CommandArgs& args, const CommandContext& ctx);
//
// declared in a header of the owning room (e.g. "browse/browse_commands.h", which includes
// "core/command_body.h"; include it below). It reads its arguments with the typed accessors
// (`args.text("path")`, `args.boolean("showHidden")`, `args.u32("size")`,
// `args.optional_text("label")`, `args.record("items")` for a record or a list of records, already
// shape-checked; a key declared with `path`/`path_list` gives the file-system bytes that the
// page's text stands for, refused before the body runs unless absolute after "~"; `link_target`
// is the one path that may be relative) and returns a JSON value (`nullptr` for nothing, `"text"`, `json{...}`) or
// `CommandError{text}` with the error text for the page (a sentence, or an "err." key with its
// U+001F arguments). Async rows run the body on a blocking-pool thread, sync rows on the main
// thread, so sync bodies must stay short and wait on no drive or server (any path may lie on a
// drive that does not answer): such a body goes in an async row, and the bridge hands its toolkit
// work to the main thread. An exception leaving a body rejects the call with the
// row's fixed text (fifth column) or else "command `<name>` failed unexpectedly: <message>".
// A record argument names its reader in record_readers.cpp (same signature, same
// "expected ..., found ..." wording as the others).

namespace tandemix {

namespace {

using namespace arg;

constexpr CommandMode kSync = CommandMode::Sync;
constexpr CommandMode kAsync = CommandMode::Async;

std::vector<CommandRow> build_table() {
  return {
      {"app_version", {}, kSync, app_version_command},
      {"set_menu_language", {text("lang")}, kSync, set_menu_language_command},
      {"open_default", {path("path")}, kAsync, open_default_command},
      {"open_terminal", {path("path")}, kAsync, open_terminal_command},
      {"open_in_editor", {path("path")}, kAsync, open_in_editor_command},
      {"open_privacy_settings", {}, kSync, open_privacy_settings_command},
      {"restart_application", {}, kSync, restart_application_command},
      {"set_dock_badge", {optional_text("label")}, kSync, set_dock_badge_command},
      {"list_open_with_apps", {path("path")}, kAsync, list_open_with_apps_command},
      {"open_with_app", {path_list("paths"), path("appPath")}, kSync, open_with_app_command},
      {"choose_application_dialog", {}, kAsync, choose_application_dialog_command},
      {"set_default_application_for", {path("appPath"), path("filePath")}, kAsync, set_default_application_for_command},
      {"clipboard_write_files", {path_list("paths")}, kAsync, clipboard_write_files_command},
      {"clipboard_read_files", {}, kAsync, clipboard_read_files_command},
      {"drag_icon_path", {}, kSync, drag_icon_path_command},
      {"start_promise_drag", {path_list("paths")}, kSync, start_promise_drag_command},
      {"resolve_promise_drop", {u64("id"), text("action")}, kSync, resolve_promise_drop_command},
      {"list_dir", {path("path"), boolean("showHidden")}, kAsync, list_dir_command},
      {"home_dir", {}, kSync, home_dir_command},
      {"path_exists", {path("path")}, kAsync, path_exists_command},
      {"navigation_root", {path("path")}, kAsync, navigation_root_command},
      {"search_in_dir",
       {path("root"), text("query"), boolean("showHidden"), u64("maxResults")},
       kAsync,
       search_in_dir_command},
      {"get_properties", {path("path")}, kAsync, get_properties_command},
      {"set_permissions", {path("path"), u32("mode")}, kAsync, set_permissions_command},
      {"watch_path", {text("paneId"), path("path")}, kAsync, watch_path_command},
      {"unwatch_pane", {text("paneId")}, kSync, unwatch_pane_command},
      {"load_favorites", {}, kSync, load_favorites_command},
      {"save_favorites",
       {record_list("favs", "Favorite", records::read_favorite)},
       kSync,
       save_favorites_command},
      {"preview_info", {path("path")}, kAsync, preview_info_command},
      {"read_text_preview", {path("path"), u64("maxBytes")}, kAsync, read_text_preview_command},
      {"read_image_thumb", {path("path"), u32("size")}, kAsync, read_image_thumb_command},
      {"read_file_icon", {path("path"), u32("size")}, kAsync, read_file_icon_command},
      {"quick_look", {path("path")}, kSync, quick_look_command},
      {"create_dir", {path("path")}, kAsync, create_dir_command},
      {"create_file", {path("path")}, kAsync, create_file_command},
      {"rename_path", {path("oldPath"), path("newPath")}, kAsync, rename_path_command},
      {"create_symlink", {link_target("target"), path("linkPath")}, kAsync, create_symlink_command},
      {"create_finder_alias", {link_target("target"), path("linkPath")}, kAsync, create_finder_alias_command},
      {"zip_create", {path_list("srcs"), path("dst"), optional_text("jobId")}, kAsync, zip_create_command},
      {"zip_extract", {path("src"), path("dstDir"), optional_text("jobId")}, kAsync, zip_extract_command},
      {"stage_delete_for_undo", {path_list("paths")}, kAsync, stage_delete_for_undo_command},
      {"paths_have_trash", {path_list("paths")}, kAsync, paths_have_trash_command},
      {"undo_staged_delete",
       {record_list("items", "UndoDeleteItem", records::read_undo_delete_item)},
       kAsync,
       undo_staged_delete_command},
      {"finalize_staged_delete",
       {record_list("items", "UndoDeleteItem", records::read_undo_delete_item)},
       kAsync,
       finalize_staged_delete_command},
      {"cleanup_expired_undo", {}, kAsync, cleanup_expired_undo_command},
      {"move_to_trash", {path_list("paths")}, kAsync, move_to_trash_command},
      {"delete_permanently", {path_list("paths")}, kAsync, delete_permanently_command},
      {"undo_keep_ms", {}, kSync, undo_keep_ms_command},
      {"force_delete_admin", {path_list("paths")}, kAsync, force_delete_admin_command},
      {"check_conflicts",
       {record_list("items", "JobItem", records::read_job_item)},
       kAsync,
       check_conflicts_command},
      {"cancel_job", {text("jobId")}, kSync, cancel_job_command},
      {"run_job",
       {text("jobId"), text("kind"), record_list("items", "JobItem", records::read_job_item),
        optional_record("objectStorage", "ObjectStorageTransferRequest",
                        read_object_storage_transfer_request),
        any_json("remoteStorage")},
       kAsync,
       run_job_command},
      {"sync_preview",
       {text("previewId"), path("src"), path("dst"), boolean("deleteExtra"),
        text_list("ignorePatterns"), boolean("verifyChecksums"), optional_u64("maxFileSize")},
       kAsync,
       sync_preview_command},
      {"sync_two_way_preview",
       {text("previewId"), path("left"), path("right"), text_list("ignorePatterns"),
        boolean("verifyChecksums"), optional_u64("maxFileSize")},
       kAsync,
       sync_two_way_preview_command},
      {"path_is_network", {path("path")}, kAsync, path_is_network_command},
      {"list_volumes", {}, kAsync, volumes::list_volumes_command},
      {"eject_volume", {path("path")}, kAsync, volumes::eject_volume_command},
      {"mount_dmg", {path("path")}, kAsync, volumes::mount_dmg_command},
      {"find_dmg_mount", {path("path")}, kAsync, volumes::find_dmg_mount_command},
      {"detach_dmg", {path("path")}, kAsync, volumes::detach_dmg_command},
      {"mount_network_url",
       {text("url"), boolean("allowInsecureLocal")},
       kAsync,
       volumes::mount_network_url_command,
       "err.mount.failed"},
      {"mount_nfs",
       {record("spec", "NfsSpec", read_nfs_spec_record)},
       kAsync,
       volumes::mount_nfs_command,
       "err.nfs.timeout"},
      {"list_network_bookmarks", {}, kAsync, volumes::list_network_bookmarks_command},
      {"remove_network_bookmark", {text("url")}, kSync, volumes::remove_network_bookmark_command},
      {"remember_network_volume", {path("path")}, kSync, volumes::remember_network_volume_command},
      {"run_network_delete",
       {text("jobId"), path_list("paths"),
        optional_record("objectStorage", "ObjectStorageDeleteRequest",
                        volumes::read_object_storage_delete_request),
        optional_record("remoteStorage", "RemoteStorageDeleteRequest",
                        volumes::read_remote_storage_delete_request)},
       kAsync,
       volumes::run_network_delete_command},
      {"mount_remote",
       {record("spec", "RemoteSpec", remote::read_remote_spec), secret_text("password"),
        boolean("allowInsecure")},
       kAsync,
       remote::mount_remote_command,
       "err.remote.mountFailed"},
      {"unmount_remote", {path("path")}, kAsync, remote::unmount_remote_command, "err.remote.unmountFailed"},
      {"remote_mounts", {}, kSync, remote::remote_mounts_command},
      {"remote_host_keys",
       {text("host"), optional_u16("port")},
       kAsync,
       remote::remote_host_keys_command,
       "err.remote.keyscan"},
      {"remote_trust_host",
       {text("host"), optional_u16("port"), text_list("fingerprints")},
       kAsync,
       remote::remote_trust_host_command,
       "err.remote.keyscan"},
      {"save_remote_password",
       {record("spec", "RemoteSpec", remote::read_remote_spec), secret_text("password")},
       kSync,
       remote::save_remote_password_command},
      {"load_remote_password",
       {record("spec", "RemoteSpec", remote::read_remote_spec)},
       kSync,
       remote::load_remote_password_command},
      {"mount_object_storage",
       {record("profile", "ObjectStorageProfile", remote::read_object_storage_profile)},
       kAsync,
       remote::mount_object_storage_command,
       "err.remote.mountFailed"},
      {"has_object_storage_secret", {text("profileId")}, kSync, remote::has_object_storage_secret_command},
      {"save_object_storage_secret",
       {text("profileId"), secret_text("secret")},
       kSync,
       remote::save_object_storage_secret_command},
      {"forget_object_storage_secret",
       {text("profileId")},
       kSync,
       remote::forget_object_storage_secret_command},
      {"import_portavia_object_storage_profiles", {}, kSync, remote::import_portavia_object_storage_profiles_command},
      {"rdp_available", {}, kSync, remote::rdp_available_command},
      {"rdp_profiles", {}, kSync, remote::rdp_profiles_command},
      // The desktop may start the handler through D-Bus activation, which can take many seconds.
      {"rdp_connect", {text("id")}, kAsync, remote::rdp_connect_command},
  };
}

}  // namespace

// Never destroyed: a pool task may still read its row while the process exits.
const std::vector<CommandRow>& command_table() {
  static const auto* table = new std::vector<CommandRow>(build_table());
  return *table;
}

const CommandRow* find_command(std::string_view name) {
  static const auto* index = [] {
    auto* map = new std::unordered_map<std::string_view, const CommandRow*>();
    for (const CommandRow& row : command_table()) map->emplace(row.name, &row);
    return map;
  }();
  auto it = index->find(name);
  return it == index->end() ? nullptr : it->second;
}

}  // namespace tandemix
