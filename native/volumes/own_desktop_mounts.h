#pragma once
// The shares this program mounted through the desktop (by address, and NFS exports through
// GVfs). They outlive the program unless it unmounts them at exit, and only these are its to
// unmount: a share that was mounted before (by the desktop or another program) is never noted.

#include <chrono>
#include <string>
#include <vector>

namespace tandemix::volumes {

// Notes the address the share was mounted by (as GIO took it: "dav://h:8080/", "nfs://h/e").
void note_own_desktop_mount(const std::string& uri);

// The noted addresses, oldest first.
std::vector<std::string> own_desktop_mounts();

// Unmounts each noted share with `gio mount -u`, newest first, each killed after `limit`, and
// forgets them all. A share unmounted meanwhile only makes gio fail. Never fails.
void unmount_own_desktop_mounts(std::chrono::milliseconds limit);

}  // namespace tandemix::volumes
