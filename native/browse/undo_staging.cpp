#include "browse/undo_staging.h"

#include <cerrno>
#include <optional>

#include "browse/delete_checks.h"
#include "browse/make_folders.h"
#include "volumes/time_machine.h"
#include "browse/undo_dirs.h"
#include "browse/undo_finalize.h"
#include "browse/undo_records.h"
#include "core/error_text.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/app_dirs.h"
#include "platform/trash.h"
#include "volumes/network_path.h"

namespace tandemix {
namespace {

// The parent folder of a path, "/" when it has none.
std::string parent_folder(const std::string& path) {
  const std::optional<PathSplit> split = split_last_component(path);
  return split && !split->parent.empty() ? std::string(split->parent) : std::string("/");
}

// The second pass of one staging: the folders it made and the items it moved so far.
class Staging {
 public:
  explicit Staging(std::string token, std::string app_undo_dir)
      : token_(std::move(token)), app_undo_dir_(std::move(app_undo_dir)) {
    // The data folder must exist for its device to be read: on a first run the items of the
    // home volume would otherwise go to "/.TandemixUndo", which a user cannot create.
    if (const auto data = app_support_dir(user_home_dir())) {
      app_device_folder_ = *data;
      create_folders(*data);
    }
  }

  // Moves the item into its staging folder; the failure's text otherwise (nothing rolled back).
  std::optional<std::string> move(const std::string& path, std::size_t position) {
    const std::optional<PathSplit> split = split_last_component(path);
    if (!split) return std::string("Ungültiger Löschpfad");
    const std::string folder = staging_folder_for(parent_folder(path), app_undo_dir_, app_device_folder_, token_);
    if (auto refused = prepare(folder)) return refused;
    // The name keeps its bytes, so the item comes back as exactly itself.
    const std::string staged = join_path(folder, std::to_string(position) + "-" + std::string(split->name));
    // Written first, so that the item's way back is known whatever happens after the move.
    if (const Status noted = write_origin_record(staged, path); !noted) {
      return marker_text(Marker::UndoUnavailable, noted.error().text());
    }
    const Status moved = rename_no_replace(path, staged);
    if (!moved) {
      remove_origin_record(staged);
      if (moved.error().code == EXDEV) return marker_text(Marker::UndoUnavailable, moved.error().text());
      return path_error_text(path, moved.error());
    }
    items_.push_back({path, staged});
    return std::nullopt;
  }

  // Moves every item back, the last first; a failing move is ignored.
  void roll_back() {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      if (rename_no_replace(it->staged, it->original)) remove_origin_record(it->staged);
    }
    items_.clear();
  }

  std::vector<UndoDeleteItem> take_items() { return std::move(items_); }

 private:
  // Creates the folder on its first use in this call. On a volume the desktop gives no Trash
  // (tmpfs, system mounts) the items are still undoable; the folder notes that they are deleted
  // for good when their time ends, as the page's question told the user.
  std::optional<std::string> prepare(const std::string& folder) {
    for (const std::string& ready : ready_) {
      if (ready == folder) return std::nullopt;
    }
    std::vector<std::string> created;
    const Status made = create_folders(folder, &created);
    if (!made) return marker_text(Marker::UndoUnavailable, made.error().text());
    if (folder != app_undo_dir_ && !can_trash(folder)) {
      if (const Status noted = record_no_trash(folder); !noted) {
        remove_created_folders(created);
        return marker_text(Marker::UndoUnavailable, noted.error().text());
      }
    }
    ready_.push_back(folder);
    return std::nullopt;
  }

  std::string token_;
  std::string app_undo_dir_;
  std::string app_device_folder_;
  std::vector<std::string> ready_;
  std::vector<UndoDeleteItem> items_;
};

// First pass: the paths to stage, or the refusal that ends the call before anything moves.
std::variant<std::vector<std::string>, std::string> paths_to_stage(const std::vector<std::string>& paths) {
  const DeleteContext context = DeleteContext::read();
  std::vector<std::string> kept;
  for (const std::string& given : paths) {
    const CheckedDeletePath checked = check_delete_path(given, context);
    if (checked.outcome == CheckedDeletePath::Outcome::Missing) continue;
    if (checked.outcome == CheckedDeletePath::Outcome::Refused) return checked.refusal;
    const std::string& path = checked.path;
    if (checked.read_error) return path_error_text(path, *checked.read_error);
    if (volumes::is_network_path(path, context.mounts)) return marker_text(Marker::NetworkDeleteDirect, path);
    if (needs_admin(path, checked.status)) return marker_text(Marker::NeedsAdmin, path);
    kept.push_back(path);
  }
  // Items another program deleted meanwhile are no failure: with none left the answer has no
  // items, and the page keeps its undo slot as it was.
  return kept;
}

// The parent folders of the staged paths, each once, in order.
std::vector<std::string> staging_folders_of(const std::vector<UndoDeleteItem>& items) {
  std::vector<std::string> folders;
  for (const UndoDeleteItem& item : items) {
    const std::string folder = parent_folder(item.staged);
    bool seen = false;
    for (const std::string& known : folders) seen = seen || known == folder;
    if (!seen) folders.push_back(folder);
  }
  return folders;
}

}  // namespace

std::variant<StagedDelete, std::string> stage_delete_for_undo(const std::vector<std::string>& paths) {
  const std::string token = make_staging_token();
  const Result<std::string> app_undo_dir = undo_dir_for_token(token);
  if (!app_undo_dir) return app_undo_dir.error().text();
  auto first_pass = paths_to_stage(paths);
  if (auto* refusal = std::get_if<std::string>(&first_pass)) return std::move(*refusal);
  const auto& kept = std::get<std::vector<std::string>>(first_pass);
  Staging staging(token, app_undo_dir.value());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (auto failure = staging.move(kept[i], i)) {
      staging.roll_back();
      return std::move(*failure);
    }
  }
  return StagedDelete{token, staging.take_items()};
}

bool paths_have_trash(const std::vector<std::string>& paths) {
  const std::optional<std::string> data = app_support_dir(user_home_dir());
  for (const std::string& given : paths) {
    const std::string path = expand_tilde(given);
    if (has_nul_byte(path) || !item_status_no_follow(path)) continue;
    if (data && stages_in_application_folder(parent_folder(path), *data)) continue;
    if (!can_trash(path)) return false;
  }
  return true;
}

std::optional<std::string> undo_staged_delete(const std::vector<UndoDeleteItem>& items) {
  for (std::size_t k = 0; k < items.size(); ++k) {
    const UndoDeleteItem& item = items[k];
    Status back = ok_status();
    if (const std::optional<PathSplit> split = split_last_component(item.original); split && !split->parent.empty()) {
      back = create_folders(std::string(split->parent));
    }
    if (back) back = rename_no_replace(item.staged, item.original);
    if (back) continue;
    std::string message = path_error_text(item.original, back.error());
    for (std::size_t j = k; j-- > 0;) {
      const Status again = rename_no_replace(items[j].original, items[j].staged);
      if (!again) {
        message += "\nRückabwicklung für " + show_nul_bytes(items[j].original) +
                   " fehlgeschlagen: " + again.error().text();
      }
    }
    return message;
  }
  remove_emptied_undo_dirs(staging_folders_of(items));
  return std::nullopt;
}

std::optional<std::string> finalize_staged_delete(const std::vector<UndoDeleteItem>& items) {
  std::optional<std::string> first_failure;
  for (const UndoDeleteItem& item : items) {
    std::optional<std::string> failure = finalize_staged_item(item.staged, item.original);
    if (failure && !first_failure) first_failure = std::move(failure);
  }
  remove_emptied_undo_dirs(staging_folders_of(items));
  return first_failure;
}

}  // namespace tandemix
