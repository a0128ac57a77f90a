#pragma once
// Compressed disk images: the kernel reads only raw ones, so a compressed image is unpacked with
// `dmg2img` into a raw copy in the program's folder of unpacked images. A record beside the
// copy names the image it came from, so that an attached copy is found from its image.

#include <optional>
#include <string>

#include "platform/io_error.h"

namespace tandemix::volumes {

// Whether the open file ends in the trailer of a compressed image (its last 512 bytes begin
// with "koly"); a raw image ends in its file system's bytes.
bool is_compressed_image(int fd);

// Unpacks the image into a new raw copy and answers the copy's path. Fails with "dmg2img: …"
// when the tool cannot run, "Die Datei ist kein lesbares Disk-Image: …" when it refuses the
// image (no copy is left then), or the error of the folder.
Result<std::string> unpack_image(const std::string& image);

// The image a raw copy was unpacked from; none for every other file.
std::optional<std::string> unpacked_from(const std::string& copy);

// Deletes a raw copy and its record; does nothing for a file outside the folder of copies.
void remove_unpacked(const std::string& copy);

}  // namespace tandemix::volumes
