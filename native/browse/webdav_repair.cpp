/*
 * Completes a local listing with what the WebDAV server knows. The path is resolved to its mount
 * and login, one PROPFIND asks for the folder's children, the answer becomes a map keyed by file
 * name, and the entries are merged with it by name. The check for missing values works on the
 * listing alone and is not called by the repair, so the caller decides whether a request is worth
 * it.
 */
#include "browse/webdav_repair.h"

#include "core/entry_kinds.h"
#include "browse/owner_names.h"
#include "core/cancel_flag.h"
#include "core/path_components.h"
#include "core/path_text.h"
#include "volumes/webdav_lookup.h"
#include "volumes/webdav_multistatus.h"
#include "volumes/webdav_text.h"

namespace tandemix {

WebDavFiles parse_propfind_files(std::string_view body) {
  auto responses = volumes::read_multistatus(body);
  if (!responses.ok()) return {};
  WebDavFiles files;
  for (const volumes::PropfindResponse& response : responses.value()) {
    if (response.is_collection || !response.size) continue;
    std::string target = response.href;
    while (!target.empty() && target.back() == '/') target.pop_back();
    const std::string last = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    if (last.empty()) continue;
    // Decoded only after the split, so an encoded slash cannot cut the name: "/dav/a%20b.txt"
    // gives "a%20b.txt", then "a b.txt".
    files[volumes::percent_decode(last)] = WebDavFileInfo{*response.size, response.modified, response.created};
  }
  return files;
}

bool needs_webdav_repair(const DirListing& listing) {
  for (const DirEntry& e : listing.entries) {
    // A file that really is empty also counts, as size 0 cannot be told from unknown.
    if (!e.is_dir && !e.is_symlink && (e.size == 0 || e.mtime == 0)) return true;
  }
  return false;
}

void fill_from_webdav(std::vector<DirEntry>& entries, const WebDavFiles& files,
                      const std::optional<struct stat>& folder) {
  for (DirEntry& e : entries) {
    if (e.is_dir || e.is_symlink) continue;
    const auto it = files.find(e.name);
    if (it == files.end()) continue;
    const WebDavFileInfo& info = it->second;
    if (e.size == 0) e.size = info.size;
    if (e.mtime == 0 && info.modified) e.mtime = *info.modified;
    if (e.birth_time == 0) e.birth_time = info.created.value_or(info.modified.value_or(0));
    if (folder) {
      if (e.owner.empty()) e.owner = user_name_for_uid(folder->st_uid);
      if (e.group.empty()) e.group = group_name_for_gid(folder->st_gid);
      if (e.mode_str.empty()) e.mode_str = format_mode_string(folder->st_mode);
    }
  }
}

void repair_webdav_listing(const std::string& path, DirListing& listing) {
  const auto target = volumes::resolve_webdav_target(path);
  if (!target) return;
  std::optional<std::string> url;
  if (path == target->mount_point || path_equals(path, target->mount_point)) {
    std::string base = target->url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Exactly one slash at the end, however many the mount's URL had.
    url = base + "/";
  } else {
    url = volumes::build_webdav_url(target->url, target->mount_point, path, true);
  }
  if (!url) return;
  const CancelFlag never_set;
  const auto answer = volumes::send_webdav_propfind(*url, target->user, target->password, 1, never_set);
  if (!answer.ok() || answer.value().status != 207) return;
  const std::string output = lossy_text(answer.value().output);
  // The last marker is taken, since the body may contain the same text; without one, npos keeps
  // the whole output.
  const size_t marker = output.rfind(volumes::kHttpCodeMarker);
  const std::string_view body = std::string_view(output).substr(0, marker);
  const WebDavFiles files = parse_propfind_files(body);
  std::optional<struct stat> folder;
  struct stat st {};
  // c_str() would end at a NUL and stat a different path.
  if (!has_nul_byte(path) && stat(path.c_str(), &st) == 0) folder = st;
  fill_from_webdav(listing.entries, files, folder);
}

}  // namespace tandemix
