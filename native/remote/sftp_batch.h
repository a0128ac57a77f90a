#pragma once
// The batch file of a direct SFTP upload: folder creation, one put group per file with a marker
// line after it, and the list of files the markers confirm. Builds text only; starts nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"

namespace tandemix::remote {

// One file of the upload, in batch order; its position is its marker number.
struct SftpTransferEntry {
  std::string label;        // the local path as text (invalid UTF-8 replaced)
  std::uint64_t size = 0;   // following links; 0 when unreadable
  std::string temporary;    // with overwrite: its temporary upload name, quoted; else empty
};

struct SftpBatch {
  std::string text;                       // "progress" ... "bye", lines ended by "\n"
  std::vector<SftpTransferEntry> files;
  std::string cd_line;        // the "cd" into the drive's folder, or empty
  bool has_commands = false;  // anything beyond "progress" and "cd": a put or a "-mkdir"
  bool skipped = false;       // something in the source was left out
};

// The marker line that confirms the file with this number.
std::string sftp_marker_line(std::uint64_t number);

// `"text"` with backslashes doubled and double quotes escaped, and "./" in front of a text that
// starts with "-", so that sftp never reads it as options. Other bytes go as they are. Fails with
// "Ungültiger SFTP-Dateiname" when empty or holding a control character (U+0000-001F,
// U+007F-009F).
Result<std::string> quote_sftp_argument(std::string_view text);

// The same for a local path taken byte for byte: control bytes are those below 0x20 and 0x7F.
Result<std::string> quote_sftp_local_path(std::string_view bytes);

// The batch for uploading `source` to `remote_path` (relative to the drive's folder `base_path`).
// Remote names keep the bytes of the local names.
// Left out, and noted as skipped: ".TandemixUndo" and internal temporary names (a folder with its
// contents), pipes, sockets, devices, and links that put cannot send (dangling, or to a
// folder). `pid` goes into the temporary upload names of an overwrite.
Result<SftpBatch> build_sftp_batch(std::string_view base_path, const std::string& source,
                                   std::string_view remote_path, bool overwrite, long pid);

// The batch that removes the temporary upload name of `batch`'s file number `index` after a run
// that failed or was cancelled during that file; empty when the file has no temporary name.
std::string sftp_cleanup_batch(const SftpBatch& batch, std::size_t index);

}  // namespace tandemix::remote
