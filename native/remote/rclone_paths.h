#pragma once
// Where a drive's files lie for rclone: the remote path of a drive's root and of a local path
// below the drive's folder.

#include <string>

#include "platform/io_error.h"
#include "remote/remote_spec.h"

namespace tandemix::remote {

// "TANDEMIX:" for an empty path or "/" (the login folder of FTP, FTPS and SFTP, the top of SMB
// and WebDAV); SMB and WebDAV: "TANDEMIX:<path without leading slashes>"; FTP, FTPS and an
// absolute SFTP path: "TANDEMIX:/<path without leading slashes>"; a relative SFTP path:
// "TANDEMIX:<path>" (below the login folder).
std::string remote_rclone_root(const RemoteSpec& spec);

// The remote path of `local` below the drive folder `mount`: the root joined with the names
// below the folder ("TANDEMIX:Share/a/b", "TANDEMIX:/data/a"; below "TANDEMIX:" without a
// leading "/", so that the path stays inside the login folder). Fails with
// "Ungültiger Netzlaufwerkspfad" outside the drive, for ".." and for names that are not UTF-8.
Result<std::string> remote_rclone_path(const std::string& local, const std::string& mount, const RemoteSpec& spec);

}  // namespace tandemix::remote
