#pragma once
// The two walks of a one-way comparison on the file system: the source against the target
// (copies and updates), then the target against the source (deletions).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "jobs/sync_preview_entry.h"
#include "platform/io_error.h"
#include "volumes/webdav_lookup.h"

namespace tandemix {

// One comparison: its fixed inputs and the lines found so far, in the order found.
struct CompareWalk {
  std::string source_root;  // tilde expanded, otherwise as given
  std::string target_root;
  std::vector<std::string> patterns;  // ignore patterns, as load_ignore_patterns gives them
  bool verify = false;                // compare the content of files that look equal
  std::uint64_t limit = 0;            // files larger than this are left out; 0: no limit
  // Where the canonical source root lies below the canonical target root ("/"-separated bytes);
  // empty when it does not. The deletion walk never lists or enters it.
  std::string source_below_target;
  // The WebDAV volume of the target with its login: its files and folders are asked of the server.
  std::optional<volumes::WebDavTarget> webdav;
  // The paths of the copy and update lines, for the deletion walk: what the target has there of
  // another kind (a file where a folder goes, or the other way) stands in the way of the copy.
  std::unordered_set<std::string> copy_rels;
  std::vector<SyncPreviewEntry> entries;
};

// Walks the source folder at `rel` ("" for the root) depth first in the folder's order and adds
// what the target lacks or has differently. Fails with "Quelle lesen fehlgeschlagen: …",
// "Ziel-Metadaten lesen fehlgeschlagen: …", "WebDAV-Ziel am Server prüfen fehlgeschlagen: …" or
// the cancellation.
Status compare_local_dir(CompareWalk& walk, const std::string& rel);

// Walks the target folder at `rel` and adds a "delete" for every entry the source lacks (a
// folder once, not its content) and for every entry of another kind in the way of a copy line;
// only folders the source has as folders are entered. Fails with "Ziel lesen fehlgeschlagen: …",
// "Ziel-Metadaten lesen fehlgeschlagen: …" or the cancellation.
Status collect_extra_entries(CompareWalk& walk, const std::string& rel);

// True when the folder can be opened and holds no entry.
bool is_empty_dir(const std::string& path);

// True for the relative path ".trunk", a folder whose content is compared even when the target
// lacks it, so that its own exclusions apply.
bool is_trunk_folder(std::string_view rel);

}  // namespace tandemix
