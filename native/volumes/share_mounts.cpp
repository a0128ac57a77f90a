/*
 * Finds a share's mount point in two passes over the mount table. The first compares whole
 * addresses with the mounts' sources; the second takes the last segment of the URL and looks for a
 * network mount of that name directly below a volume root. The second pass ignores the server, so
 * two servers with a share of the same name lead to the same folder.
 */
#include "volumes/share_mounts.h"

#include <sys/stat.h>

#include "volumes/webdav_text.h"
#include "volumes/volume_roots.h"

namespace tandemix::volumes {
namespace {

std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

// The last non-empty "/"-separated segment of the URL's part after "://", cut at "?" or "#".
std::optional<std::string_view> last_segment(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find("://"));
  rest = rest.substr(0, rest.find_first_of("?#"));
  rest = without_trailing_slashes(rest);
  if (rest.empty()) return std::nullopt;
  const std::size_t slash = rest.rfind('/');
  return slash == std::string_view::npos ? rest : rest.substr(slash + 1);
}

}  // namespace

std::optional<std::string> find_mount_for_url(std::string_view url, const MountSources& mounts,
                                              const std::vector<std::string>& roots) {
  const std::string wanted = ascii_lower(without_trailing_slashes(url));
  for (const auto& [point, entry] : mounts) {
    // Sources such as "//nas/daten" are no URLs and are left to the search by name.
    if (!is_network_fs_type(entry.fs_type) || entry.device.find("://") == std::string::npos) continue;
    if (ascii_lower(without_trailing_slashes(entry.device)) == wanted) return point;
  }
  const std::optional<std::string_view> segment = last_segment(url);
  if (!segment) return std::nullopt;
  const std::string name = percent_decode(*segment);
  // Decoding comes after the split, so "a%2Fdaten" turns into "a/daten" here. It is refused, as it
  // would reach below a root's direct children.
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  // Only a network mount answers: a local disk of the same name is not the share.
  for (const std::string& root : roots) {
    const std::string candidate = root + "/" + name;
    const auto mount = mounts.find(candidate);
    if (mount != mounts.end() && is_network_fs_type(mount->second.fs_type) && is_directory(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::optional<std::string> find_mount_for_url(std::string_view url) {
  return find_mount_for_url(url, read_mount_sources(), volume_roots());
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace tandemix::volumes
