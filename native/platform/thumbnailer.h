#pragma once
// Pictures of image files, decoded in this process by GdkPixbuf in place of the system's
// thumbnail tool. Decoding is bounded: a picture declaring more than kMaxThumbnailSourcePixels
// is refused before it is decoded, and at most two decodes run at once in the process.

#include <cstdint>
#include <string>

#include "platform/io_error.h"

namespace tandemix {

inline constexpr std::uint64_t kMaxThumbnailSourcePixels = std::uint64_t{1} << 28;

// The failure text of a file that gives no picture.
inline constexpr const char* kNoThumbnailText = "Thumbnail nicht gefunden";

// Decodes the file open at `fd` (read from where it stands) into a picture fitted into
// edge x edge pixels without enlarging, upright by its embedded orientation, and writes it as
// PNG to `png_path`, which must not exist (created with mode 0600, never through a link). Fails
// with own message kNoThumbnailText when the content is no picture GdkPixbuf can read, is cut
// short, or declares too many pixels; a file that cannot be read or written fails with the
// system's error.
Status write_thumbnail_png(int fd, int edge, const std::string& png_path);

}  // namespace tandemix
