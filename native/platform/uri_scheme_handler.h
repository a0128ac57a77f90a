#pragma once
// The desktop's default application for a URL scheme, as GIO finds it (mimeapps.list and the
// desktop entries of the XDG folders, read once per process by GLib).

#include <optional>
#include <string>

namespace tandemix {

// The desktop-entry file of the default handler of "scheme:" URLs; none when there is none.
std::optional<std::string> uri_scheme_handler_file(const std::string& scheme);

}  // namespace tandemix
