#pragma once
// What the preview pane shows of an entry: what it is, and the beginning of a text file.

#include <cstdint>
#include <string>

#include "platform/io_error.h"

namespace tandemix {

// How much of a text file the previews show: the preview pane asks for as much.
inline constexpr std::uint64_t kPreviewTextBytes = 64 * 1024;

// The answer of preview_info. Texts naming the file are its bytes (the JSON writer sends the text
// form).
struct PreviewInfo {
  std::string name;  // the last component, or the path as given when it has none
  std::string path;  // tilde expanded
  bool is_dir = false;  // following links
  std::uint64_t size = 0;  // 0 for folders
  std::int64_t mtime = 0;  // whole seconds; 0 when unknown or before 1970
  std::string ext;  // as written; empty for folders
  std::string kind;  // "dir", "text", "image", "binary" or "other"
};

// The preview info of `path` (tilde expanded here), following links. Fails with the system's
// text alone ("No such file or directory (os error 2)").
Result<PreviewInfo> preview_info(const std::string& path);

// The JSON text of the info, keys in the page's order.
std::string serialize_preview_info(const PreviewInfo& info);

// The text of one read of at most min(max_bytes, 1 MiB) bytes (one byte when max_bytes is 0),
// ill-formed UTF-8 as U+FFFD. Opened without waiting, so a named pipe answers at once. Fails
// with the system's text alone.
Result<std::string> read_text_preview(const std::string& path, std::uint64_t max_bytes);

}  // namespace tandemix
