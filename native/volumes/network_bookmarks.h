#pragma once
// The network bookmarks file "network-bookmarks.json" in the program's settings folder: shares
// remembered by URL, name and mount folder, so that the sidebar lists them while they are not
// mounted and can mount them again.

#include <optional>
#include <string>
#include <vector>

#include "platform/io_error.h"

namespace tandemix::volumes {

// One remembered share. `name` and `mount_path` hold the bytes their texts stand for
// (platform/text.h), so a folder whose name is not UTF-8 is kept exactly.
struct StoredNetworkBookmark {
  std::string name;
  std::string url;  // without user name and password
  std::string mount_path;
  bool operator==(const StoredNetworkBookmark&) const = default;
};

struct NetworkBookmarkSettings {
  std::vector<std::string> removed_urls;  // hidden from the list; read, honoured, never added to
  std::vector<StoredNetworkBookmark> bookmarks;  // in the order first stored
  bool operator==(const NetworkBookmarkSettings&) const = default;
};

// The file's path; none when there is no home folder (and no absolute XDG_DATA_HOME).
std::optional<std::string> bookmark_settings_path();

// The file's settings; empty settings when there is no file or it cannot be read or parsed
// (not UTF-8, not the expected JSON, a key given twice, a bookmark missing a key). Never fails.
NetworkBookmarkSettings load_bookmark_settings();

// Writes the settings whole, atomically. A file that does not load is first kept as
// "network-bookmarks.json.damaged". Fails with "Netzwerk-Lesezeichen können nicht gespeichert
// werden" (no home folder) or the system's error; on failure the old file is unchanged.
Status save_network_bookmarks(const NetworkBookmarkSettings& settings);

// The file's text: two-space indent, removed_urls then bookmarks, keys name, url, mountPath,
// no final line break.
std::string bookmark_settings_text(const NetworkBookmarkSettings& settings);

// The settings a file's text holds; none when the text does not load (as for the file above).
std::optional<NetworkBookmarkSettings> parse_bookmark_settings(std::string_view text);

}  // namespace tandemix::volumes
