#pragma once
// What the three bookmark commands do: list the remembered shares with their state now,
// remember the share mounted at a folder, forget one by its URL.

#include <string>
#include <vector>

#include "platform/io_error.h"

namespace tandemix::volumes {

// One listed bookmark; `name` and `mount_path` hold bytes (platform/text.h).
struct NetworkBookmarkEntry {
  std::string name;
  std::string url;
  std::string mount_path;  // where the share is mounted now, else the stored folder
  bool connected = false;
  bool operator==(const NetworkBookmarkEntry&) const = default;
};

// The stored bookmarks in their order, without those whose URL is in removed_urls and without
// later ones of an URL already listed. Connected where find_mount_for_url finds the share, or
// where the stored folder is a network mount point now.
std::vector<NetworkBookmarkEntry> list_network_bookmarks();

// Remembers the network share mounted exactly at `path` ("~" expanded, links resolved) under
// its URL (user and password dropped), its name and folder; an existing bookmark of that URL
// is updated in place. Fails with the system's error for a path that does not resolve, or with
// the sentences for the program's own drives, a folder that is no mount point, a mount that is
// not a network one, and a source that is no URL.
Status remember_network_volume(const std::string& path);

// Forgets every bookmark with exactly this URL; "Unbekanntes Netzwerk-Lesezeichen" (nothing
// written) when there is none.
Status remove_network_bookmark(const std::string& url);

// The JSON text of the list for the page: objects with name, url, mountPath, connected.
std::string network_bookmarks_json(const std::vector<NetworkBookmarkEntry>& entries);

}  // namespace tandemix::volumes
