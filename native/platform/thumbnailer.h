#pragma once
// Pictures of image files, decoded in this process by GdkPixbuf in place of the system's
// thumbnail tool. Decoding is bounded: a picture declaring more than kMaxThumbnailSourcePixels
// is refused before it is decoded, and at most two decodes run at once in the process.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/io_error.h"

namespace tandemix {

inline constexpr std::uint64_t kMaxThumbnailSourcePixels = std::uint64_t{1} << 28;

// The failure text of a file that gives no picture.
inline constexpr const char* kNoThumbnailText = "Thumbnail nicht gefunden";

// Opens the path for reading a picture from it, without ever waiting: a named pipe or a device
// could block a reader for ever, so anything but a regular file fails with own message
// kNoThumbnailText; a path that cannot be opened fails with the system's error (no path). The
// caller closes the descriptor.
Result<int> open_picture_source(const std::string& path);

struct PictureUnref {
  void operator()(GdkPixbuf* picture) const { g_object_unref(picture); }
};
using PictureRef = std::unique_ptr<GdkPixbuf, PictureUnref>;

// Decodes the file open at `fd` (read from where it stands) into a picture fitted into
// max_width x max_height pixels without enlarging, upright by its embedded orientation. Bounded
// and failing as write_thumbnail_png.
Result<PictureRef> fitted_picture(int fd, int max_width, int max_height);

// Decodes the file open at `fd` (read from where it stands) into a picture fitted into
// edge x edge pixels without enlarging, upright by its embedded orientation, and writes it as
// PNG to `png_path`, which must not exist (created with mode 0600, never through a link). Fails
// with own message kNoThumbnailText when the content is no picture GdkPixbuf can read, is cut
// short, or declares too many pixels; a file that cannot be read or written fails with the
// system's error.
Status write_thumbnail_png(int fd, int edge, const std::string& png_path);

}  // namespace tandemix
