/*
 * Prepares the files and names an SSH login needs and turns tool output into one readable message.
 * numbered_file supplies the paths for both the askpass script and the control socket. The message
 * functions all end in tool_failure_message, which masks the secret, picks the telling parts and
 * shortens the result.
 */
#include "remote/sftp_login.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/error_text.h"
#include "core/path_text.h"
#include "platform/file_counter.h"
#include "platform/text.h"
#include "remote/drive_folders.h"
#include "remote/rclone_errors.h"

namespace tandemix::remote {
namespace {

// The password is an argument to printf and not its format, so a "%" or a backslash in it is
// printed as it stands.
constexpr std::string_view kAskpassScript =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$TANDEMIX_SSHFS_PASSWORD\"\n";
constexpr size_t kMaxDetailChars = 1200;
constexpr std::string_view kFailed = "Direkte SFTP-Kopie fehlgeschlagen";

// write may take fewer bytes than given or be interrupted by a signal, so the loop goes on with
// the rest. A return of zero counts as failure, or the loop might not end.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The first `limit` characters of UTF-8 text.
std::string first_chars(const std::string& text, size_t limit) {
  size_t end = 0;
  // Steps by whole characters, so the cut does not fall inside a multi-byte one.
  for (size_t chars = 0; end < text.size() && chars < limit; ++chars) end += next_utf8_char(text, end).length;
  return text.substr(0, end);
}

}  // namespace

Result<std::string> numbered_file(std::string_view name, std::string_view suffix) {
  const std::uint64_t n = next_file_counter();
  Result<std::string> dir = app_remote_dir();
  if (!dir) return dir.error();
  return join_path(dir.value(), std::string(name) + "-" + std::to_string(getpid()) + "-" + std::to_string(n) +
                                    std::string(suffix));
}

Result<std::string> write_askpass_script() {
  Result<std::string> path = numbered_file("sshfs-askpass", "");
  if (!path) return path.error();
  const int fd = open(path.value().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
  // The umask can take bits from the mode given to open, and an existing file keeps its old mode;
  // fchmod sets 0700 in both cases.
  const bool written = fd >= 0 && write_all(fd, kAskpassScript) && fchmod(fd, 0700) == 0;
  if (fd >= 0) close(fd);
  if (!written) return IoError::own(IoErrorKind::Other, "err.remote.mountFailed");
  return path.value();
}

Result<std::string> unique_socket_path() { return numbered_file("rc", ".sock"); }

std::string sftp_failure_message(std::string_view output, std::string_view secret) {
  return tool_failure_message(kFailed, output, secret);
}

std::string_view direct_copy_failed_sentence(RemoteProtocol protocol) {
  switch (protocol) {
    case RemoteProtocol::Ftp: return "Direkte FTP-Kopie fehlgeschlagen";
    case RemoteProtocol::FtpsExplicit:
    case RemoteProtocol::FtpsImplicit: return "Direkte FTPS-Kopie fehlgeschlagen";
    case RemoteProtocol::Smb: return "Direkte SMB-Kopie fehlgeschlagen";
    case RemoteProtocol::Webdav: return "Direkte WebDAV-Kopie fehlgeschlagen";
    // SFTP leaves the switch and shares the sentence that sftp_failure_message uses.
    case RemoteProtocol::Sftp: break;
  }
  return kFailed;
}

std::string tool_failure_message(std::string_view sentence, std::string_view output, std::string_view secret) {
  // Masking comes before the text is split and shortened, since a secret cut in two would no
  // longer be found.
  std::string text = mask_secret(lossy_utf8(output), secret);
  // Progress meters redraw their line with a carriage return; as line feeds, the redraws become
  // separate lines that can be filtered.
  std::replace(text.begin(), text.end(), '\r', '\n');
  const std::vector<std::string> lines = clean_output_lines(text);
  static const std::string_view kPhrases[] = {
      "dest open ",          "write remote ",      "Permission denied",     "Host key verification failed",
      "Connection closed",   "Connection refused", "Connection timed out",  "Operation timed out",
      "No such file",        "No space left",      "Quota exceeded"};
  std::vector<std::string> picked;
  for (const std::string& line : lines) {
    size_t first = std::string::npos;
    // npos is the largest size_t, so min keeps the earliest phrase found. A line "remote mkdir:
    // Permission denied" is cut to "Permission denied".
    for (std::string_view phrase : kPhrases) first = std::min(first, line.find(phrase));
    if (first == std::string::npos) continue;
    std::string part = line.substr(first);
    // A message repeated for many files is shown once, in the place where it first came.
    if (std::find(picked.begin(), picked.end(), part) == picked.end()) picked.push_back(std::move(part));
  }
  if (picked.empty()) {
    for (const std::string& line : lines) {
      const bool echo = line.rfind("sftp>", 0) == 0;
      const bool meter = line == "Progress meter enabled" ||
                         (line.find('%') != std::string::npos && line.find("KB/s") != std::string::npos);
      if (!echo && !meter) picked.push_back(line);
    }
  }
  std::string detail;
  for (const std::string& part : picked) detail += (detail.empty() ? "" : " ") + part;
  // The limit counts the detail alone; the sentence and the colon come on top.
  detail = first_chars(detail, kMaxDetailChars);
  if (detail.empty()) return std::string(sentence);
  return std::string(sentence) + ": " + detail;
}

}  // namespace tandemix::remote
