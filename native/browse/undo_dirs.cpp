/*
 * Decides where a staged deletion is kept and tidies those places up afterwards. The choice rests
 * on comparing device numbers: items on the data folder's device go to the application undo
 * folder, others to an undo base at the root of their own volume, which is found by climbing
 * parents. Nothing here creates a folder; the functions only compute paths, apart from the final
 * removal.
 */
#include "browse/undo_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "browse/undo_records.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/app_dirs.h"

namespace tandemix {
namespace {

std::optional<dev_t> device_of(const std::string& path) {
  struct stat st {};
  // A path with a NUL byte would be cut short by c_str() and name another file. stat follows
  // links, so a link counts with its target's device.
  if (path.empty() || has_nul_byte(path) || stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_dev;
}

// The textual parent; none for the root or a bare name.
std::optional<std::string> parent_of(const std::string& path) {
  const std::optional<PathSplit> split = split_last_component(path);
  if (!split || split->parent.empty()) return std::nullopt;
  return std::string(split->parent);
}

}  // namespace

std::string volume_root_of(const std::string& folder) {
  const std::optional<dev_t> device = device_of(folder);
  if (!device) return "/";
  std::string root = folder;
  // With a volume mounted at /mnt/usb, "/mnt/usb/a/b" climbs to "/mnt/usb" and stops because /mnt
  // has another device. A parent whose device cannot be read compares unequal and ends the climb
  // too.
  for (std::optional<std::string> up = parent_of(root); up && device_of(*up) == device; up = parent_of(root)) {
    root = *up;
  }
  return root;
}

std::string make_staging_token() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return std::to_string(getpid()) + "-" + std::to_string(nanos < 0 ? 0 : nanos);
}

std::optional<std::string> application_undo_base() {
  const std::optional<std::string> data = app_support_dir(user_home_dir());
  if (!data) return std::nullopt;
  return join_path(*data, "Undo");
}

Result<std::string> undo_dir_for_token(std::string_view token) {
  const std::optional<std::string> base = application_undo_base();
  if (!base) return IoError::own(IoErrorKind::NotFound, "Undo-Ordner nicht verfügbar");
  return join_path(*base, token);
}

bool stages_in_application_folder(const std::string& parent_folder, const std::string& app_device_folder) {
  const std::optional<dev_t> parent = device_of(parent_folder);
  if (!parent) return true;
  const std::optional<dev_t> app = device_of(app_device_folder);
  return app && *app == *parent;
}

std::string staging_folder_for(const std::string& parent_folder, const std::string& app_undo_dir,
                               const std::string& app_device_folder, std::string_view token) {
  if (stages_in_application_folder(parent_folder, app_device_folder)) return app_undo_dir;
  return join_path(join_path(volume_root_of(parent_folder), kVolumeUndoBase), token);
}

void remove_emptied_undo_dirs(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    // Records go first, because rmdir removes only an empty folder. For the same reason a folder
    // that still holds a refused item survives the next call.
    remove_leftover_records(folder);
    rmdir(folder.c_str());
    const std::optional<PathSplit> split = split_last_component(folder);
    if (split && !split->parent.empty()) {
      const std::string parent(split->parent);
      const std::optional<PathSplit> parent_split = split_last_component(parent);
      // Judged by name: the parent of "/v/.TandemixUndo/1-2" qualifies, while that of
      // ".../Undo/1-2" is named "Undo" and stays.
      if (parent_split && parent_split->name == kVolumeUndoBase) rmdir(parent.c_str());
    }
  }
}

}  // namespace tandemix
