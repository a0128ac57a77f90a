#pragma once
// The two forms in which desktop file managers exchange files on the clipboard:
//   text/uri-list                  percent-encoded URIs, each line ended by CRLF (RFC 2483);
//   x-special/gnome-copied-files   "copy" or "cut", then one URI per line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandemix::bridge {

// The file URI of a path (relative paths against the working folder), percent-encoded.
std::string file_uri(const std::string& path);

// Both forms of the same URIs.
std::string uri_list_text(const std::vector<std::string>& uris);
std::string gnome_copied_files_text(const std::vector<std::string>& uris);

// The URIs of a text/uri-list, in order: blank and comment ("#") lines skipped.
std::vector<std::string> uris_of_uri_list(std::string_view text);

// The URIs of a gnome-copied-files text, its first line (the operation) dropped.
std::vector<std::string> uris_of_gnome_copied_files(std::string_view text);

// The local path of a file:// URI (no host, or "localhost"); none for any other URI.
std::optional<std::string> local_path_of(const std::string& uri);

}  // namespace tandemix::bridge
