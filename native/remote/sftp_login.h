#pragma once
// What SSH logins of the program share: the askpass script that hands ssh and sshfs the
// password from their environment, names for control sockets, and the message made from the
// output of ssh, sftp or rclone with the password masked.

#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "remote/remote_spec.h"

namespace tandemix::remote {

// The variable the askpass script prints; the password travels in it, never in a file.
inline constexpr std::string_view kAskpassPasswordVariable = "TANDEMIX_SSHFS_PASSWORD";

// "<remote-support folder>/<name>-<pid>-<n><suffix>", n from the process-wide file counter;
// nothing is created. Fails with the folder's error.
Result<std::string> numbered_file(std::string_view name, std::string_view suffix);

// Writes "sshfs-askpass-<pid>-<n>" (mode 0700) into the remote-support folder and answers its
// path. Fails with the folder's error or "err.remote.mountFailed".
Result<std::string> write_askpass_script();

// "<remote-support folder>/rc-<pid>-<n>.sock"; nothing is created.
Result<std::string> unique_socket_path();

// "<sentence>: <detail>" from a tool's output: the secret shown as "[geschützt]", the lines
// cleaned, known phrases picked out (else the lines without sftp's echo and progress lines), at
// most 1200 characters; without a detail the bare sentence.
std::string tool_failure_message(std::string_view sentence, std::string_view output, std::string_view secret);

// tool_failure_message with the sentence "Direkte SFTP-Kopie fehlgeschlagen".
std::string sftp_failure_message(std::string_view output, std::string_view secret);

// "Direkte <protocol>-Kopie fehlgeschlagen": failures of a drive's transfers and listings name its
// own protocol, so that the user knows which server refused.
std::string_view direct_copy_failed_sentence(RemoteProtocol protocol);

}  // namespace tandemix::remote
