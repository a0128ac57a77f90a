#pragma once
// Disk images through the system's image tool `hdiutil`: which images are attached (its "info"
// listing), attaching and detaching. This system has no such tool: every call then answers
// "not attached" or "hdiutil: hdiutil ist auf diesem System nicht verfügbar".

#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix::volumes {

// The block of an "info" listing that describes `image`: one whose image-path or image-alias is
// the image's path or canonical path (in any block), else the first whose listed path ends with
// "/" and the image's file name. None when no block matches.
std::optional<std::string> parse_hdiutil_info(std::string_view listing, const std::string& image);

// Where the attached image is mounted (the first device line naming a folder); none when it is
// not attached, or `hdiutil info` cannot run or fails.
std::optional<std::string> find_image_mount(const std::string& image);

// Attaches the image and answers its mount point; an image attached already answers its mount
// point without a second attach. Fails with "hdiutil: …", "hdiutil attach fehlgeschlagen: …"
// or "Mountpunkt nicht gefunden".
Result<std::string> mount_dmg(const std::string& image);

// Detaches the attached image's whole disk (else its first partition), forced when the plain
// detach fails. Fails with "hdiutil: …", "Image ist nicht gemountet", "Device nicht gefunden"
// or "hdiutil detach fehlgeschlagen: …".
Status detach_dmg(const std::string& image);

}  // namespace tandemix::volumes
