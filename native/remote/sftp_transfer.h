#pragma once
// Direct uploads to an SFTP drive: a control-master ssh logs in once with the password from its
// environment, then the system's sftp client runs a batch over that connection on a terminal of
// its own, so that its progress meter and the marker after every file can be read.

#include <optional>
#include <string>

#include "core/cancel_flag.h"
#include "platform/io_error.h"
#include "remote/remote_spec.h"
#include "remote/sftp_progress.h"

namespace tandemix::remote {

struct SftpTransferRequest {
  RemoteSpec spec;
  std::string source;       // local file or folder, bytes as the file system has them
  std::string remote_path;  // below the drive's folder, "/"-separated, no leading "/"
  bool overwrite = false;
  std::optional<std::string> batch_file;  // set by the transfer once the batch is written
  std::string known_hosts;
  std::string askpass;
  std::string password;
  CancelFlag cancel;
  SftpProgress progress;  // called on the caller's thread
};

enum class SftpTransferEnd { Sent, SentWithSkips };

// Uploads the source and answers whether something was left out. Fails with the texts of the
// transfer: "Kopieren nach SFTP wurde abgebrochen" on cancel, "Direkte SFTP-Kopie
// fehlgeschlagen: ..." (password masked) when the login or the client fails, and the build,
// start and watch errors. A failed or cancelled overwrite removes the temporary upload name of
// the file it was sending. From the master's start on, every end kills what still runs and
// removes the control socket; the batch file stays for the caller to delete.
Result<SftpTransferEnd> run_sftp_transfer(SftpTransferRequest& request);

}  // namespace tandemix::remote
