#include "remote/drive_names.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/path_text.h"
#include "platform/text.h"
#include "remote/drive_folders.h"
#include "remote/mount_registry.h"
#include "core/path_components.h"
#include "platform/folder_reader.h"

namespace tandemix::remote {
namespace {

constexpr size_t kMaxNameChars = 60;
constexpr int kMaxCandidates = 50;

// Until neither is left at the ends: ". . ." must not end as "." (the mount root itself), nor
// ". .a" as ".a".
std::string_view trim_dots_and_blanks(std::string_view text) {
  for (size_t before = text.size() + 1; text.size() != before;) {
    before = text.size();
    text = trim_white_space(text);
    while (!text.empty() && text.front() == '.') text.remove_prefix(1);
    while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  }
  return text;
}

// Whether a registered drive uses the folder.
bool is_registered_folder(const std::string& path) {
  for (const MountRecord& r : copy_mount_records()) {
    if (path_equals(r.mount_path, path)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> sanitize_volume_name(std::string_view display_name) {
  std::string mapped;
  for (size_t pos = 0; pos < display_name.size();) {
    const Utf8Char c = next_utf8_char(display_name, pos);
    const bool keep = c.valid && (is_letter_or_number(c.value) || c.value == ' ' ||
                                  c.value == '-' || c.value == '.' || c.value == '_');
    if (keep) {
      mapped.append(display_name.substr(pos, c.length));
    } else {
      mapped.push_back('-');
    }
    pos += c.length;
  }
  // The mapped text is valid UTF-8 from here on: characters are whole sequences.
  std::string_view trimmed = trim_white_space(mapped);
  size_t end = 0;
  for (size_t chars = 0; end < trimmed.size() && chars < kMaxNameChars; ++chars) {
    end += next_utf8_char(trimmed, end).length;
  }
  const std::string_view name = trim_dots_and_blanks(trimmed.substr(0, end));
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

Result<std::pair<std::string, std::string>> create_mount_dir(const std::string& name) {
  Result<std::string> root = app_volumes_dir();
  if (!root) return root.error();
  for (int n = 1; n <= kMaxCandidates; ++n) {
    const std::string candidate = n == 1 ? name : name + " " + std::to_string(n);
    const std::string path = join_path(root.value(), candidate);
    // An object-storage drive's folder is empty and no mount point, yet taken.
    if (is_mount_point(path) || is_registered_folder(path)) continue;
    if (mkdir(path.c_str(), 0777) == 0) return std::make_pair(path, candidate);
    if (errno != EEXIST) return IoError::own(IoErrorKind::Other, "err.remote.mountDir", path);
    if (folder_is_empty(path)) return std::make_pair(path, candidate);
  }
  return IoError::own(IoErrorKind::Other, "err.remote.mountDir");
}

}  // namespace tandemix::remote
