/*
 * Builds and parses the two clipboard texts for file lists, and maps between paths and file URIs.
 * Writing goes from file_uri to either list function; reading splits a list into URIs, which
 * local_path_of then turns into paths or rejects. GLib does the percent-encoding and decoding.
 */
#include "bridge/clipboard_text.h"

#include <gio/gio.h>

namespace tandemix::bridge {

namespace {

// Lines split at LF, a CR before it dropped, surrounding blanks trimmed; empty lines kept out.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= gives the end of the text one last, possibly empty, pass. For "a\n" start goes 0, 2, 3:
  // the pass at 2 finds an empty line, which is dropped, and 3 ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string file_uri(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  std::string text = uri ? uri : "";
  g_free(uri);
  g_object_unref(file);
  return text;
}

std::string uri_list_text(const std::vector<std::string>& uris) {
  std::string text;
  for (const std::string& uri : uris) text += uri + "\r\n";
  return text;
}

std::string gnome_copied_files_text(const std::vector<std::string>& uris) {
  std::string text = "copy";
  for (const std::string& uri : uris) text += "\n" + uri;
  return text;
}

std::vector<std::string> uris_of_uri_list(std::string_view text) {
  std::vector<std::string> uris;
  for (std::string& line : lines_of(text)) {
    // front() needs a non-empty line, which lines_of ensures.
    if (line.front() != '#') uris.push_back(std::move(line));
  }
  return uris;
}

std::vector<std::string> uris_of_gnome_copied_files(std::string_view text) {
  const auto first_end = text.find('\n');
  // Without a line feed there is only the operation, as in "copy", and so no URI.
  if (first_end == std::string_view::npos) return {};
  return lines_of(text.substr(first_end + 1));
}

std::optional<std::string> local_path_of(const std::string& uri) {
  if (g_ascii_strncasecmp(uri.c_str(), "file:", 5) != 0) return std::nullopt;
  gchar* host = nullptr;
  gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
  const bool local = path && (!host || g_ascii_strcasecmp(host, "localhost") == 0);
  std::optional<std::string> result;
  if (local) result = path;
  // g_free accepts null, so both results are released whatever the outcome.
  g_free(path);
  g_free(host);
  return result;
}

}  // namespace tandemix::bridge
