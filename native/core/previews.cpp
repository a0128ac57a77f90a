/*
 * Answers the preview pane's two questions about a path: what the entry is, and how its text
 * begins. Both calls expand the tilde and refuse NUL bytes before any system call, since c_str()
 * would end at the NUL and name another file.
 */
#include "core/previews.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/entry_kinds.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/json_write.h"

namespace tandemix {
namespace {

constexpr std::uint64_t kMaxTextBytes = 1024 * 1024;

// The extension as written: after the last dot of the name, none when that dot comes first.
std::string_view written_extension(std::string_view name) {
  // ".bashrc" has no extension, and "a." gives an empty one.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

}  // namespace

Result<PreviewInfo> preview_info(const std::string& path) {
  const std::string expanded = expand_tilde(path);
  if (has_nul_byte(expanded)) return nul_byte_error();
  struct statx sx {};
  if (statx(AT_FDCWD, expanded.c_str(), AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_MTIME, &sx) != 0) {
    return IoError::from_errno(errno);
  }
  PreviewInfo info;
  info.path = expanded;
  const auto split = split_last_component(expanded);
  // The root has no last component, so its name is the path as given.
  info.name = split ? std::string(split->name) : path;
  info.is_dir = (sx.stx_mode & S_IFMT) == S_IFDIR;
  info.size = info.is_dir ? 0 : sx.stx_size;
  // The mask tells whether the file system supplied a time at all.
  info.mtime = (sx.stx_mask & STATX_MTIME) && sx.stx_mtime.tv_sec > 0 ? sx.stx_mtime.tv_sec : 0;
  if (!info.is_dir) info.ext = written_extension(info.name);
  info.kind = preview_kind(info.ext, info.is_dir);
  return info;
}

std::string serialize_preview_info(const PreviewInfo& info) {
  return json_text(nlohmann::ordered_json{
      {"name", info.name},
      {"path", info.path},
      {"isDir", info.is_dir},
      {"size", info.size},
      {"mtime", info.mtime},
      {"ext", info.ext},
      {"kind", info.kind},
  });
}

Result<std::string> read_text_preview(const std::string& path, std::uint64_t max_bytes) {
  const std::string expanded = expand_tilde(path);
  if (has_nul_byte(expanded)) return nul_byte_error();
  // Without O_NONBLOCK a named pipe would wait for a writer for ever.
  const int fd = open(expanded.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno);
  // The cap also bounds the buffer, and the minimum is taken in 64 bits before narrowing.
  const std::size_t n = max_bytes == 0 ? 1 : static_cast<std::size_t>(std::min(max_bytes, kMaxTextBytes));
  std::string bytes(n, '\0');
  const ssize_t got = read(fd, bytes.data(), n);
  // close may overwrite errno, so the read's error is saved first.
  const int error = errno;
  close(fd);
  if (got < 0) return IoError::from_errno(error);
  bytes.resize(static_cast<std::size_t>(got));
  // A character cut by the limit ends as U+FFFD.
  return lossy_text(bytes);
}

}  // namespace tandemix
