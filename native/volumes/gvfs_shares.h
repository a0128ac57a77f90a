#pragma once
// Shares that GVfs mounted. They have no line in the mount table: GVfs's one FUSE mount at
// $XDG_RUNTIME_DIR/gvfs holds a folder per share, named by the share's mount spec
// ("dav:host=127.0.0.1,port=8080,ssl=false", "smb-share:server=nas,share=daten,user=ann").
// Reading the names is pure: nothing asks GVfs.

#include <optional>
#include <string>
#include <string_view>

namespace tandemix::volumes {

struct GvfsShare {
  std::string fs_type;  // "webdav", "smbfs", "ftp", "afpfs", "nfs"; other backends their own name
  std::string url;      // the share's address without a user ("http://h:8080/"); empty for others
  std::string name;     // host[:port]; the share for SMB, the volume for AFP
};

// The type name of GVfs's own FUSE mount, which holds the share folders.
inline constexpr std::string_view kGvfsFuseType = "fuse.gvfsd-fuse";

// The share a folder name of the GVfs folder stands for; none for a name of another shape.
std::optional<GvfsShare> parse_gvfs_share(std::string_view folder_name);

// The name to show for the share folder `folder_name` (host[:port], the SMB share, the AFP
// volume); none when the name is not a GVfs share's.
std::optional<std::string> gvfs_share_name(std::string_view folder_name);

// Where GVfs mounts its folder for this user: $XDG_RUNTIME_DIR/gvfs, else in the user's cache
// folder ($XDG_CACHE_HOME/gvfs, ~/.cache/gvfs), as GLib places it.
std::string gvfs_folder();

}  // namespace tandemix::volumes
