#pragma once
// Folders as the delete engines walk them: opened by descriptor relative to their parent,
// never through a symbolic link, and not entered when another file system is mounted there.

#include <memory>
#include <string>
#include <vector>

#include "platform/io_error.h"

namespace tandemix::volumes {

// An open folder descriptor, closed when the last copy goes.
class FolderFd {
 public:
  FolderFd() = default;
  explicit FolderFd(int fd);
  int get() const { return fd_ ? *fd_ : -1; }

 private:
  std::shared_ptr<const int> fd_;
};

// One entry of a folder listing, with its type as the listing reports it (links not followed).
struct ListedEntry {
  std::string name;
  bool is_folder = false;
};

// The folder holding the requested path (links on the way followed, as the user named them) and
// the path's last name, which the engines never follow. Trailing slashes are dropped first.
struct RequestedEntry {
  FolderFd parent;
  std::string name;
};
Result<RequestedEntry> open_requested_entry(const std::string& path);

// Opens the folder `name` in `parent` with O_NOFOLLOW and O_DIRECTORY; -1 with errno set
// (ELOOP or ENOTDIR when it is no longer a folder).
int open_folder_at(int parent, const std::string& name);

// True when the open folder is the root of another mount than its parent (another device, or
// the kernel's mount-root mark, which a bind mount keeps on the same device).
bool is_other_mount(int folder_fd, int parent_fd);

// All entries but "." and ".."; types the listing does not give are read without following
// links (an entry gone meanwhile is left out). The descriptor stays open.
Result<std::vector<ListedEntry>> list_folder(int folder_fd, const std::string& path);

// Whether the entry is a folder, links not followed: true/false, or the error (ENOENT included).
Result<bool> entry_is_folder(int parent, const std::string& name, const std::string& path);

}  // namespace tandemix::volumes
