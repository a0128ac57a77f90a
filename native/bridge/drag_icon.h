#pragma once
// The drag image the page hands to the shell's drag-out: a one-pixel transparent PNG in the
// user's temporary folder.

#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace tandemix::bridge {

// The 67 bytes of the image.
std::string_view drag_icon_png();

// The folder the image lives in: TMPDIR, else XDG_RUNTIME_DIR (the user's own), else /tmp.
std::string drag_icon_folder();

// The image's path, "tandemix_drag.png" in that folder, created exclusively when missing and
// never followed through a link nor rewritten. Anything there other than a regular file of this
// user fails with EEXIST ("File exists (os error 17)"); a failed write leaves no file.
Result<std::string> drag_icon_file();

}  // namespace tandemix::bridge
