#pragma once
// Asking the server behind a WebDAV target whether a folder of the comparison exists.

#include <string>

#include "platform/io_error.h"
#include "volumes/webdav_lookup.h"

namespace tandemix {

// The text every failed server question of a comparison is put behind.
inline constexpr const char* kWebDavCheckFailed = "WebDAV-Ziel am Server prüfen fehlgeschlagen";

// True when the server has the folder (207), false when not (404). Fails with "ungültiger
// WebDAV-Pfad" when the path has no URL, "WebDAV-Serverabfrage fehlgeschlagen (HTTP n)" for
// another status, or the request's error. Not interrupted by a cancel.
Result<bool> check_webdav_folder(const volumes::WebDavTarget& webdav, const std::string& target_path);

// The server's answer for the file at `target_path`; "ungültiger WebDAV-Pfad" when it has no URL.
Result<volumes::WebDavStat> stat_webdav_file(const volumes::WebDavTarget& webdav, const std::string& target_path);

}  // namespace tandemix
