/*
 * Joins the stored bookmark settings with the system's current mounts to list, remember and forget
 * network shares. A bookmark is identified by its URL, which is built from the mount source
 * without credentials. Remembering resolves the folder, rejects what is not a foreign network
 * mount, derives the URL and only then loads, edits and saves the settings. Listing writes
 * nothing, and both changing functions save the whole settings in one call.
 */
#include "volumes/bookmark_actions.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include <nlohmann/json.hpp>

#include "core/path_functions.h"
#include "platform/json_write.h"
#include "remote/remote_mounts.h"
#include "volumes/gvfs_shares.h"
#include "volumes/mount_table.h"
#include "volumes/network_bookmarks.h"
#include "volumes/share_mounts.h"
#include "volumes/web_url.h"

namespace tandemix::volumes {
namespace {

IoError sentence(const char* text) { return IoError::own(IoErrorKind::InvalidInput, text); }

// Resolves "~", links and a trailing slash, because the result is compared exactly with mount
// points.
Result<std::string> canonical_path(const std::string& path) {
  const std::string expanded = expand_tilde(path);
  // c_str() would end at an embedded NUL, and realpath would then resolve a different, shorter
  // path.
  if (expanded.find('\0') != std::string::npos) return IoError::from_errno(EINVAL, expanded);
  char* resolved = ::realpath(expanded.c_str(), nullptr);
  if (!resolved) return IoError::from_errno(errno, expanded);
  std::string out = resolved;
  ::free(resolved);
  return out;
}

// The share's connection URL from the mount's source: "//server/share" of an SMB mount is
// "smb:" + source; credentials are dropped.
std::optional<std::string> share_url_of(const MountEntry& mount) {
  std::string text = mount.device;
  if (mount.fs_type == "smbfs" && text.rfind("//", 0) == 0) text = "smb:" + text;
  std::optional<WebUrl> url = parse_web_url(text);
  if (!url) return std::nullopt;
  if (url->host) {
    url->username.clear();
    url->password.clear();
  }
  return serialize_web_url(*url);
}

}  // namespace

std::vector<NetworkBookmarkEntry> list_network_bookmarks() {
  const MountTable table = read_mount_table();
  const NetworkBookmarkSettings settings = load_bookmark_settings();
  const std::set<std::string> removed(settings.removed_urls.begin(), settings.removed_urls.end());
  std::set<std::string> listed;
  std::vector<NetworkBookmarkEntry> entries;
  for (const StoredNetworkBookmark& b : settings.bookmarks) {
    // The first bookmark of a URL wins. A removed URL is skipped before it enters `listed`.
    if (removed.count(b.url) || !listed.insert(b.url).second) continue;
    // A live mount of the URL takes precedence, so the entry shows the current folder even when
    // the stored one is outdated.
    if (std::optional<std::string> now = find_mount_for_url(b.url)) {
      entries.push_back({b.name, b.url, *now, true});
      continue;
    }
    // Only a network mount counts: a local disk mounted at the stored folder is not the share.
    const auto mount = table.find(b.mount_path);
    const bool connected = mount != table.end() && is_network_fs_type(mount->second);
    entries.push_back({b.name, b.url, b.mount_path, connected});
  }
  return entries;
}

Status remember_network_volume(const std::string& path) {
  const Result<std::string> canonical = canonical_path(path);
  if (!canonical) return canonical.error();
  const std::string& folder = canonical.value();
  // Checked before the mount table, so the program's own drives get this message whatever their
  // file system type is.
  for (const remote::RemoteMountInfo& drive : remote::list_remote_mounts()) {
    if (drive.path == folder) {
      return sentence("Von Tandemix eingebundene Laufwerke lassen sich nicht als Netzwerk-Lesezeichen merken");
    }
  }
  const MountSources mounts = read_mount_sources();
  const auto mount = mounts.find(folder);
  if (mount == mounts.end()) return sentence("Netzlaufwerk ist nicht mehr eingebunden");
  if (!is_network_fs_type(mount->second.fs_type)) return sentence("Kein Netzlaufwerk");
  const std::optional<std::string> url = share_url_of(mount->second);
  if (!url) return sentence("Verbindungsadresse des Netzlaufwerks konnte nicht ermittelt werden");
  const std::size_t slash = folder.rfind('/');
  // The resolved path is absolute, so a slash is always found. For "/" nothing follows it and the
  // URL serves as the name.
  std::string name = slash + 1 < folder.size() ? folder.substr(slash + 1) : *url;
  // A GVfs share folder is named by its mount spec; the share is shown as GVfs names it.
  if (folder.substr(0, slash) == gvfs_folder()) name = gvfs_share_name(name).value_or(name);

  // Loaded after all the checks, so a refused folder leaves the settings file untouched.
  NetworkBookmarkSettings settings = load_bookmark_settings();
  // Otherwise list_network_bookmarks would go on hiding the share that was just remembered.
  std::erase(settings.removed_urls, *url);
  auto same = std::find_if(settings.bookmarks.begin(), settings.bookmarks.end(),
                           [&](const StoredNetworkBookmark& b) { return b.url == *url; });
  if (same != settings.bookmarks.end()) {
    // Updating in place keeps the bookmark's position in the list and avoids a second entry for
    // the URL.
    same->name = std::move(name);
    same->mount_path = folder;
  } else {
    settings.bookmarks.push_back({std::move(name), *url, folder});
  }
  return save_network_bookmarks(settings);
}

Status remove_network_bookmark(const std::string& url) {
  NetworkBookmarkSettings settings = load_bookmark_settings();
  const std::size_t removed = std::erase_if(settings.bookmarks, [&](const StoredNetworkBookmark& b) { return b.url == url; });
  if (removed == 0) return sentence("Unbekanntes Netzwerk-Lesezeichen");
  return save_network_bookmarks(settings);
}

std::string network_bookmarks_json(const std::vector<NetworkBookmarkEntry>& entries) {
  // The ordered type keeps the keys as written below; the plain json type would sort them.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const NetworkBookmarkEntry& e : entries) {
    list.push_back({{"name", e.name}, {"url", e.url}, {"mountPath", e.mount_path}, {"connected", e.connected}});
  }
  return json_text(list);
}

}  // namespace tandemix::volumes
