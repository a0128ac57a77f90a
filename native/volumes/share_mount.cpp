#include "volumes/share_mount.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "volumes/own_desktop_mounts.h"
#include "volumes/share_mounts.h"

namespace tandemix::volumes {
namespace {

IoError mount_error(const char* key) { return IoError::own(IoErrorKind::Other, key); }

}  // namespace

std::string desktop_uri_for(const CheckedShareUrl& share) {
  const std::string& scheme = share.url.scheme;
  const std::string rest = share.text.substr(scheme.size());
  if (scheme == "http") return "dav" + rest;
  if (scheme == "https") return "davs" + rest;
  if (scheme == "cifs") return "smb" + rest;
  return share.text;
}

std::string desktop_share_folder(const std::string& uri, std::string first_path) {
  const auto without_slashes = [](std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };
  std::string folder = without_slashes(std::move(first_path));
  // In a session whose GVfs daemon has just started, its FUSE folder comes up a moment after
  // the first mount: the share's folder is asked for again for a short while.
  for (int i = 0; i < 20 && !is_directory(folder); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    folder = without_slashes(local_path_of_uri(uri));
  }
  return is_directory(folder) ? folder : "";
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
      // GVfs's SMB backend reports a refused or absent server only in the failure's text.
      if (share.url.scheme == "smb" || share.url.scheme == "cifs") return mount_error("err.mount.unreachable");
      return mount_error("err.mount.failed");
    case DesktopMountEnd::TimedOut:
      return mount_error("err.mount.timeout");
    case DesktopMountEnd::Failed:
      return mount_error("err.mount.failed");
  }
  const std::string uri = desktop_uri_for(share);
  if (!outcome.already_mounted) note_own_desktop_mount(uri);
  const std::string folder = desktop_share_folder(uri, outcome.local_path);
  if (!folder.empty()) return folder;
  return find_mount_for_url(share.text).value_or("");
}

}  // namespace tandemix::volumes
