#pragma once
// Disk images (.dmg) on this system's loop devices. An image is attached read-only and its file
// system mounted: through udisks on the system bus when it answers (polkit lets the desktop's
// user do it), else, for a program running as root, with `losetup` and `mount` onto a folder of
// the program's own mount root. A compressed image is unpacked into a raw copy first. Which
// image a loop device holds comes from the device's backing file.

#include <optional>
#include <string>

#include "platform/io_error.h"

namespace tandemix::volumes {

// Where the attached image is mounted (its loop device's file system, else the first mounted
// partition); none when it is not attached or not mounted.
std::optional<std::string> find_image_mount(const std::string& image);

// Attaches the image and answers its mount point; an image attached already answers its mount
// point without a second attach (one attached but not mounted is mounted). Nothing stays
// attached after a failure. Fails with a German sentence: the file is no image, its file system
// is unknown here, no loop device is free, no permission, or what a tool said.
Result<std::string> mount_dmg(const std::string& image);

// Unmounts the image's file systems, deletes its loop devices and the raw copy it was unpacked
// into. Fails with "Image ist nicht gemountet" when no loop device holds it, or what failed.
Status detach_dmg(const std::string& image);

}  // namespace tandemix::volumes
