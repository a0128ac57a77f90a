#pragma once
// Test helper: mounting an export of the test's NfsServer through GVfs's client, as the NFS
// dialog's command does it. Include as "../../tests/support/nfs_gvfs_share.h" in a test that
// links the volumes room.

#include <chrono>
#include <optional>
#include <string>

#include "main_loop.h"
#include "volumes/nfs_gvfs_mount.h"

namespace tandemix::test_support {

// The dialog's request for `path` on 127.0.0.1: NFS 3 without Kerberos, from any port.
inline NfsSpec nfs_share_request(const std::string& path) {
  NfsSpec s;
  s.host = "127.0.0.1";
  s.path = path;
  s.security = NfsSecurity::Sys;
  s.allow_insecure = true;
  return s;
}

// mount_nfs_through_gvfs called from a thread beside the main loop, without a sign-in (NFS has
// none). The share's folder, or "error: " and the error key.
inline std::string mount_nfs_share(const NfsSpec& spec) {
  DesktopMountHooks hooks;
  hooks.post_to_main = post_to_main_context;
  hooks.deadline = std::chrono::seconds(60);
  std::optional<Result<std::string>> folder;
  beside_main_loop([&] { folder.emplace(volumes::mount_nfs_through_gvfs(spec, hooks)); });
  return folder->ok() ? folder->value() : "error: " + folder->error().text();
}

}  // namespace tandemix::test_support
