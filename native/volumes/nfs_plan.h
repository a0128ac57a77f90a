#pragma once
// The pure pieces of mounting an NFS export: the request's checks, the drive's name, the mount
// options and arguments, the source and descriptor, and the error keys of failed mounts.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "volumes/nfs_spec.h"

namespace tandemix::volumes {

// The key of the first failing safety check ("err.nfs.host", "err.nfs.path", "err.nfs.realm",
// "err.nfs.realmWithoutKerberos", "err.nfs.v2NeedsUdp", "err.nfs.v4NeedsTcp",
// "err.nfs.insecureNotConfirmed", "err.nfs.hostnameNeedsKerberos", "err.nfs.remoteNeedsKerberos"),
// or none when the request passes.
std::optional<std::string> nfs_check_error(const NfsSpec& spec);

// Who mounts the export: the kernel's client through mount(8), which mounts for root only, or
// GVfs's client in user space (libnfs), which needs neither root nor the kernel's client.
enum class NfsClient { Kernel, Gvfs };

// The kernel's client for root where the kernel has one, else GVfs's.
NfsClient nfs_client_for(uid_t real_uid, bool kernel_has_nfs);

// What the client cannot do for a request that passed the checks, as an "err.nfs.generic"
// text, or none. The kernel's: choosing a Kerberos realm. GVfs's speaks NFS 3 over TCP with
// AUTH_SYS only: a Kerberos flavour, another version and UDP are named in one sentence.
std::optional<std::string> nfs_system_refusal(const NfsSpec& spec, NfsClient client);

// Whether /proc/filesystems (its text) names the kernel's NFS client ("nfs" or "nfs4").
bool filesystems_list_nfs(std::string_view proc_filesystems);

// The address GVfs mounts: "nfs://" + host (a bare IPv6 address in brackets) + path.
std::string nfs_gvfs_uri(const NfsSpec& spec);

// The drive's name: the first of label, the path's last non-empty segment and the host that
// gives a folder name, else "NFS".
std::string nfs_volume_name(const NfsSpec& spec);

// The option list: "noresvport", version, security, transport (each unless auto), "nolocks",
// "realm=<realm>", comma-joined.
std::string nfs_options_text(const NfsSpec& spec);

// The arguments of mount(8): "-t", "nfs", "-o", the options with Linux's "nolock" for
// "nolocks", the source and the folder.
std::vector<std::string> nfs_mount_args(const NfsSpec& spec, const std::string& folder);

// "<host>:<path>", a bare IPv6 host put in brackets.
std::string nfs_source(const NfsSpec& spec);

// "nfs://" + host + path, both unchanged.
std::string nfs_descriptor(const NfsSpec& spec);

// The error key of a failed mount from mount's standard error (already decoded; empty when it
// was not UTF-8): a phrase row's key, else "err.nfs.generic" with the trimmed text.
std::string nfs_failure_key(std::string_view error_output);

// The owner, group and mode of the fresh mount's folder.
struct FolderOwner {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
};

// The error key of a fresh mount that cannot be listed (errno `err`): for a permission error
// "err.nfs.noAccessDetails" with owner, group, octal mode and own user id, or "err.nfs.noAccess"
// without the folder's attributes; else "err.nfs.unreadable" with the system's text.
std::string nfs_access_error(int err, const std::optional<FolderOwner>& owner, uid_t own_uid);

}  // namespace tandemix::volumes
