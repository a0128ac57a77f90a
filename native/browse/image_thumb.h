#pragma once
// The thumbnail of an image file for the preview pane.

#include <cstdint>
#include <string>

#include "platform/io_error.h"

namespace tandemix {

// The edge a request for `size` pixels gets: 0 means 256, and no edge exceeds 1024.
int thumbnail_edge(std::uint32_t size);

// The picture of `path` (tilde expanded here) fitted into thumbnail_edge(size) pixels, as a
// PNG data URL. Each request writes its picture into a folder of its own in the temporary folder
// and removes both, whatever happens. A path that cannot be opened, and a folder that cannot be
// made, fail with the system's text alone; content that is no picture, and anything but a
// regular file, with "Thumbnail nicht gefunden".
Result<std::string> read_image_thumb(const std::string& path, std::uint32_t size);

}  // namespace tandemix
