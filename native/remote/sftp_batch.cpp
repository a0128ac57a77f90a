/*
 * Turns a local file or folder into the text of an sftp batch. build_sftp_batch writes the frame
 * of the batch and has a BatchWriter add the folder and upload lines, walking a folder depth
 * first. Each upload adds its commands, its marker line and its entry in the file list together,
 * so marker numbers and list positions stay equal. sftp_cleanup_batch later uses that list and the
 * kept "cd" line to remove one temporary file. The first error ends the build and no batch is
 * returned.
 */
#include "remote/sftp_batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/text.h"
#include "platform/folder_reader.h"

namespace tandemix::remote {
namespace {

constexpr std::string_view kUndoFolder = ".TandemixUndo";

IoError bad_name() { return IoError::own(IoErrorKind::InvalidInput, "Ungültiger SFTP-Dateiname"); }

// sftp takes an argument starting with "-" for its options: such a path goes as "./-…".
std::string quoted(std::string_view text) {
  // front() needs a non-empty text; both callers turn an empty one away first.
  std::string out = text.front() == '-' ? "\"./" : "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

bool left_out_by_name(std::string_view name) { return name == kUndoFolder || is_internal_temp_name(name); }

// Trailing slashes do not count: "/a/b/" gives "b". A lone "/" gives an empty name.
std::string_view last_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Collects the batch while the source is walked. Its methods append to the one `batch`, so the
// order of calls is the order in which sftp runs the commands. After an error the batch may be
// half written and must not be used.
class BatchWriter {
 public:
  BatchWriter(bool overwrite, long pid) : overwrite_(overwrite), pid_(pid) {}

  void line(std::string_view text) {
    batch.text.append(text);
    batch.text.push_back('\n');
  }

  // "-mkdir" for every leading part of the path: "a", "a/b", "a/b/c".
  Status mkdirs(std::string_view path) {
    std::string prefix;
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string_view::npos) end = path.size();
      // Empty segments are dropped, so "a//b" gives "a" and "a/b". The leading "-" of each command
      // lets sftp go on when the folder already exists.
      if (end > start) {
        if (!prefix.empty()) prefix.push_back('/');
        prefix.append(path.substr(start, end - start));
        auto q = quote_sftp_argument(prefix);
        if (!q) return q.error();
        line("-mkdir " + q.value());
        batch.has_commands = true;
      }
      start = end + 1;
    }
    return ok_status();
  }

  Status put(const std::string& local, std::string_view remote, std::uint64_t size) {
    // Taken before the entry is added, so the number equals the index the entry gets in `files`.
    const std::uint64_t marker = batch.files.size();
    std::string temporary;
    auto l = quote_sftp_local_path(local);
    if (!l) return l.error();
    auto r = quote_sftp_argument(remote);
    if (!r) return r.error();
    // The "-" lets sftp go on when there is nothing to remove, while a failed put or rename ends
    // the batch. The old remote file is removed after the put, so a failed upload leaves it in
    // place, and rename then meets no file of that name.
    if (overwrite_) {
      auto t = quote_sftp_argument(std::string(remote) + ".tandemix-sftp-" + std::to_string(pid_) + "-" +
                                   std::to_string(marker) + ".inprogress");
      if (!t) return t.error();
      temporary = t.value();
      line("-rm " + t.value());
      line("put " + l.value() + " " + t.value());
      line("-rm " + r.value());
      line("rename " + t.value() + " " + r.value());
    } else {
      line("put " + l.value() + " " + r.value());
    }
    // Must follow the last command of the group: a failed put or rename ends the batch first, and
    // the marker is not printed.
    line(sftp_marker_line(marker));
    batch.files.push_back({lossy_text(local), size, std::move(temporary)});
    batch.has_commands = true;
    return ok_status();
  }

  // A file or link at `local` (lstat gave `meta`): put, or left out when put cannot send it.
  Status file_or_link(const std::string& local, const struct stat& meta, std::string_view remote) {
    if (S_ISREG(meta.st_mode)) return put(local, remote, static_cast<std::uint64_t>(meta.st_size));
    // lstat describes the link itself, whose size is the length of its target path. stat follows
    // it and gives the type and size of the file that put sends.
    struct stat target {};
    if (stat(local.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
      batch.skipped = true;  // dangling, or to a folder or a special file: put would fail the batch
      return ok_status();
    }
    return put(local, remote, static_cast<std::uint64_t>(target.st_size));
  }

  // Parents before their contents, in the order the folder lists its entries.
  Status walk(const std::string& folder, const std::string& remote_folder) {
    Result<std::vector<FolderEntry>> listed = read_folder(folder);
    if (!listed) return walk_error(listed.error().code, folder);
    for (const FolderEntry& entry : listed.value()) {
      const std::string& name = entry.name;
      if (left_out_by_name(name)) {
        batch.skipped = true;
        continue;
      }
      const std::string local = folder + "/" + name;
      // The name's bytes as they are: two names that differ only in bytes that are not UTF-8
      // stay two names on the server.
      const std::string remote = remote_folder + "/" + name;
      struct stat meta {};
      if (lstat(local.c_str(), &meta) != 0) return walk_error(errno, local);
      // The type comes from lstat, so a link to a folder is not entered and a link back to a
      // parent cannot make the walk endless.
      if (S_ISDIR(meta.st_mode)) {
        // This repeats the whole chain for each folder: after "a/b", the subfolder "a/b/sub" adds
        // three lines again. The repeats do no harm because a failed "-mkdir" is passed over.
        if (Status st = mkdirs(remote); !st) return st;
        if (Status st = walk(local, remote); !st) return st;
      } else if (S_ISREG(meta.st_mode) || S_ISLNK(meta.st_mode)) {
        if (Status st = file_or_link(local, meta, remote); !st) return st;
      } else {
        batch.skipped = true;
      }
    }
    return ok_status();
  }

  SftpBatch batch;

 private:
  static IoError walk_error(int error, const std::string& path) {
    return IoError::own(IoErrorKind::Other,
                        "Verzeichnis lesen fehlgeschlagen: " + lossy_text(path) + ": " + IoError::from_errno(error).text());
  }

  bool overwrite_;
  long pid_;
};

}  // namespace

std::string sftp_marker_line(std::uint64_t number) {
  // "!" makes sftp run the rest in a local shell, so the marker appears in the local error output
  // and nothing reaches the server. The doubled backslash leaves \n for printf to turn into the
  // line end.
  return "!printf '__TANDEMIX_FILE_DONE_" + std::to_string(number) + "__\\n' >&2";
}

Result<std::string> quote_sftp_argument(std::string_view text) {
  if (text.empty()) return bad_name();
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return bad_name();
    // U+0080-009F are C2 80 - C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      return bad_name();
    }
    ++i;
  }
  return quoted(text);
}

// Bytes from 0x80 up pass without a look at UTF-8, so C2 85 is accepted here though
// quote_sftp_argument refuses it. Line feeds must fail, since they would split the command.
Result<std::string> quote_sftp_local_path(std::string_view bytes) {
  if (bytes.empty()) return bad_name();
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return bad_name();
  }
  return quoted(bytes);
}

Result<SftpBatch> build_sftp_batch(std::string_view base_path, const std::string& source,
                                   std::string_view remote_path, bool overwrite, long pid) {
  BatchWriter w(overwrite, pid);
  w.line("progress");
  const std::string_view base = trim_white_space(base_path);
  if (!base.empty()) {
    auto q = quote_sftp_argument(base);
    if (!q) return q.error();
    // Kept apart from the text as well, because the cleanup batch runs in a new session and its
    // temporary name is relative to the same folder.
    w.batch.cd_line = "cd " + q.value();
    w.line(w.batch.cd_line);
  }
  struct stat meta {};
  // lstat lets a dangling link as the source be noted as skipped instead of failing here.
  if (lstat(source.c_str(), &meta) != 0) {
    return IoError::own(IoErrorKind::Other, lossy_text(source) + ": " + IoError::from_errno(errno).text());
  }
  std::string remote(remote_path);
  while (!remote.empty() && remote.back() == '/') remote.pop_back();
  if (S_ISDIR(meta.st_mode)) {
    if (Status st = w.mkdirs(remote); !st) return st.error();
    if (Status st = w.walk(source, remote); !st) return st.error();
  } else if (left_out_by_name(last_name(source)) || !(S_ISREG(meta.st_mode) || S_ISLNK(meta.st_mode))) {
    w.batch.skipped = true;
  } else {
    const size_t slash = remote.rfind('/');
    // The parents must exist before the put: "a/b/f.txt" needs "a" and "a/b". A name without a
    // slash, or with its one slash in front, has no parent to create.
    if (slash != std::string::npos && slash > 0) {
      const std::string parent = remote.substr(0, slash);
      if (parent != "." && parent != "") {
        if (Status st = w.mkdirs(parent); !st) return st.error();
      }
    }
    if (Status st = w.file_or_link(source, meta, remote); !st) return st.error();
  }
  w.line("bye");
  return std::move(w.batch);
}

std::string sftp_cleanup_batch(const SftpBatch& batch, std::size_t index) {
  // An index equal to the number of files means that all of them were confirmed, so nothing is
  // left to remove.
  if (index >= batch.files.size() || batch.files[index].temporary.empty()) return {};
  std::string text = batch.cd_line.empty() ? "" : batch.cd_line + "\n";
  // The stored name is already quoted; quoting it again would escape its quotes.
  return text + "-rm " + batch.files[index].temporary + "\nbye\n";
}

}  // namespace tandemix::remote
