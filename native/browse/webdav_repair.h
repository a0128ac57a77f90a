#pragma once
// Completing a local listing of a folder on a mounted WebDAV volume whose files show no size or
// time: one PROPFIND of depth 1 for the folder, and the values the server reports filled in.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "browse/dir_entry.h"

namespace tandemix {

// What the server says about one file of the folder.
struct WebDavFileInfo {
  uint64_t size = 0;
  std::optional<int64_t> modified;
  std::optional<int64_t> created;
};

// File name (decoded) -> its values; folders are not in it.
using WebDavFiles = std::unordered_map<std::string, WebDavFileInfo>;

// The files of a depth-1 PROPFIND answer body (the last response of a name wins); none when the
// body cannot be read.
WebDavFiles parse_propfind_files(std::string_view body);

// True when some entry that is neither a folder nor a link has no size or no time.
bool needs_webdav_repair(const DirListing& listing);

// Fills only the zero or empty values of files the server reports; owner, group and mode come
// from the listed folder's status when one is given. Folders and links stay as they are.
void fill_from_webdav(std::vector<DirEntry>& entries, const WebDavFiles& files,
                      const std::optional<struct stat>& folder);

// The whole repair for a local listing of `path`; any failure leaves the listing as it was.
void repair_webdav_listing(const std::string& path, DirListing& listing);

}  // namespace tandemix
