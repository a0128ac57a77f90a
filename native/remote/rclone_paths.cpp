#include "remote/rclone_paths.h"

#include "core/path_functions.h"
#include "platform/text.h"
#include "core/path_components.h"

namespace tandemix::remote {
namespace {

constexpr std::string_view kRoot = "TANDEMIX:";

std::string_view without_leading_slashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  return text;
}

IoError invalid_path() { return IoError::own(IoErrorKind::InvalidInput, "Ungültiger Netzlaufwerkspfad"); }

}  // namespace

std::string remote_rclone_root(const RemoteSpec& spec) {
  const std::string_view p = trim_white_space(spec.path);
  const std::string root(kRoot);
  if (p.empty() || p == "/") return root;
  switch (spec.protocol) {
    case RemoteProtocol::Smb:
    case RemoteProtocol::Webdav:
      return root + std::string(without_leading_slashes(p));
    case RemoteProtocol::Sftp:
      if (p.front() != '/') return root + std::string(p);
      [[fallthrough]];
    default:
      return root + "/" + std::string(without_leading_slashes(p));
  }
}

Result<std::string> remote_rclone_path(const std::string& local, const std::string& mount, const RemoteSpec& spec) {
  const std::string path = normalize_path(local);
  const std::string base = normalize_path(mount);
  if (!path_starts_with(path, base)) return invalid_path();
  const auto all = path_components(path);
  const size_t skip = path_components(base).size();
  std::string names;
  for (size_t i = skip; i < all.size(); ++i) {
    const std::string_view part = all[i];
    if (part == ".") continue;
    if (part == ".." || part == "/" || !is_valid_utf8(part)) return invalid_path();
    if (!names.empty()) names += '/';
    names += part;
  }
  std::string root = remote_rclone_root(spec);
  if (names.empty()) return root;
  if (root == kRoot) return root + names;
  while (root.size() > kRoot.size() && root.back() == '/') root.pop_back();
  return root + "/" + names;
}

}  // namespace tandemix::remote
