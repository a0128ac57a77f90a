#pragma once
// Mounting a checked share URL through the desktop-mount layer and naming the folder it got.

#include <string>

#include "platform/desktop_mount.h"
#include "platform/io_error.h"
#include "volumes/share_url_checks.h"

namespace tandemix::volumes {

// GIO's URI for the share: http is "dav", https "davs", cifs "smb"; other schemes unchanged.
std::string desktop_uri_for(const CheckedShareUrl& share);

// The folder of a share GIO has just mounted by `uri`, starting from the local path the mount
// answered: asked again for up to 2 s while it is no folder yet; "" when it never becomes one.
std::string desktop_share_folder(const std::string& uri, std::string first_path);

// The folder where the share is mounted now: GIO's local path of the URL when it is a folder,
// else find_mount_for_url, else "" (mounted, folder unknown). A share that was not mounted
// before is noted as the program's own (unmounted at exit). Fails with "err.mount.unreachable",
// "err.mount.notWebdav" (http and https refused by the backend), "err.mount.timeout" or
// "err.mount.failed" (own message).
Result<std::string> mount_share(const CheckedShareUrl& share, const DesktopMountHooks& hooks);

}  // namespace tandemix::volumes
