#include "volumes/share_mount.h"

#include <sys/stat.h>

#include "volumes/share_mounts.h"

namespace tandemix::volumes {
namespace {

IoError mount_error(const char* key) { return IoError::own(IoErrorKind::Other, key); }

bool is_directory(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string desktop_uri_for(const CheckedShareUrl& share) {
  const std::string& scheme = share.url.scheme;
  const std::string rest = share.text.substr(scheme.size());
  if (scheme == "http") return "dav" + rest;
  if (scheme == "https") return "davs" + rest;
  if (scheme == "cifs") return "smb" + rest;
  return share.text;
}

Result<std::string> mount_share(const CheckedShareUrl& share, const DesktopMountHooks& hooks) {
  const DesktopMountOutcome outcome = mount_uri_on_desktop(desktop_uri_for(share), hooks);
  switch (outcome.end) {
    case DesktopMountEnd::Mounted:
      break;
    case DesktopMountEnd::Unreachable:
      return mount_error("err.mount.unreachable");
    case DesktopMountEnd::GenericFailure:
      // A plain web server answers GVfs's WebDAV questions with a bare failure.
      if (share.url.scheme == "http" || share.url.scheme == "https") return mount_error("err.mount.notWebdav");
      return mount_error("err.mount.failed");
    case DesktopMountEnd::TimedOut:
      return mount_error("err.mount.timeout");
    case DesktopMountEnd::Failed:
      return mount_error("err.mount.failed");
  }
  std::string folder = outcome.local_path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (is_directory(folder)) return folder;
  return find_mount_for_url(share.text).value_or("");
}

}  // namespace tandemix::volumes
