/*
 * Decides for one source file or link whether a sync would copy it, update it or leave it, and
 * appends an entry only when there is something to do. A WebDAV target is judged by what the
 * server reports, any other by lstat. Size and time are compared first, and contents are hashed
 * only when verify is set and those agree. A failed look at the target ends the comparison with an
 * error, whereas a file that cannot be hashed merely counts as different.
 */
#include "jobs/compare_files.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "jobs/compare_reads.h"
#include "jobs/compare_webdav.h"
#include "jobs/sync_cancel.h"
#include "core/path_components.h"

namespace tandemix {
namespace {

// The comparison is strict: with a target time of 100, a source at 102 is not newer and one at 103
// is.
constexpr std::uint64_t kNewerBy = 2;  // seconds: file systems store times this coarsely
constexpr size_t kHashChunk = 128 * 1024;

// Closes on every way out of the function. An error built from errno in a return statement is
// complete before this close can change errno.
struct FdCloser {
  int fd;
  ~FdCloser() { close(fd); }
};

// What the comparison looks at on the source side: a file's own data, or a link's target's.
struct SourceData {
  bool is_link = false;
  bool dangling = false;  // a link whose target cannot be read
  bool points_to_folder = false;
  std::uint64_t size = 0;
  timespec mtime{};
};

// Expects `own` from lstat, since stat would never report a link.
SourceData source_data(const std::string& path, const struct stat& own) {
  SourceData data;
  data.is_link = S_ISLNK(own.st_mode);
  struct stat followed {};
  const struct stat* meta = &own;
  if (data.is_link) {
    if (stat(path.c_str(), &followed) != 0) {
      data.dangling = true;
      // The size here is the length of the link's text, and mtime stays zero.
      data.size = static_cast<std::uint64_t>(own.st_size);
      return data;
    }
    meta = &followed;
    data.points_to_folder = S_ISDIR(followed.st_mode);
  }
  data.size = static_cast<std::uint64_t>(meta->st_size);
  data.mtime = meta->st_mtim;
  return data;
}

// readlink cuts a long text without saying so, so a result that fills the buffer may be
// incomplete. A text of 255 bytes fits at once; one of 256 is read again with room for 512.
std::optional<std::string> link_text(const std::string& path) {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

// Link texts compared as paths; one unreadable counts as different, both as equal.
bool link_texts_equal(const std::string& a, const std::string& b) {
  const auto text_a = link_text(a);
  const auto text_b = link_text(b);
  if (!text_a || !text_b) return !text_a && !text_b;
  return path_equals(*text_a, *text_b);
}

void add(std::vector<SyncPreviewEntry>& entries, std::string_view rel, SyncAction action, bool is_dir,
         std::uint64_t size) {
  entries.push_back(SyncPreviewEntry{std::string(rel), action, is_dir, size});
}

}  // namespace

// Kind and path are kept, so callers can still branch on the kind; only the text grows.
IoError prefixed_error(std::string_view prefix, const IoError& error) {
  return IoError::own(error.kind, std::string(prefix) + ": " + error.text(), error.path);
}

// A time in the future counts as now. Otherwise a source stamped a day ahead would look newer than
// a target written this second.
std::uint64_t mtime_clamped_to_now(const timespec& time) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto now_secs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  const std::uint64_t secs = system_time_to_unix_secs(time);
  return secs < now_secs ? secs : now_secs;
}

// Reads in chunks, so memory use does not grow with the file. A NUL is refused first because
// c_str() would end the path there and open another file.
Result<std::array<unsigned char, 32>> sha256_file(const std::string& path) {
  if (has_nul_byte(path)) return nul_byte_error();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno, path);
  FdCloser closer{fd};
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  auto buf = std::make_unique<unsigned char[]>(kHashChunk);
  for (;;) {
    const ssize_t n = read(fd, buf.get(), kHashChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return IoError::from_errno(errno, path);
    if (n == 0) break;
    crypto_hash_sha256_update(&state, buf.get(), static_cast<unsigned long long>(n));
  }
  std::array<unsigned char, 32> digest{};
  crypto_hash_sha256_final(&state, digest.data());
  return digest;
}

// A file that cannot be read makes the answer false, which leads to an update and not to an error.
bool files_equal_sha256(const std::string& a, const std::string& b) {
  const auto digest_a = sha256_file(a);
  if (!digest_a) return false;
  const auto digest_b = sha256_file(b);
  return digest_b && digest_a.value() == digest_b.value();
}

// An ok status without a new entry means that nothing needs doing.
Status compare_file_entry(std::string_view rel, const std::string& source_path, const std::string& target_path,
                          const struct stat& source_meta, const volumes::WebDavTarget* webdav, bool verify,
                          std::vector<SyncPreviewEntry>& entries) {
  // Asked once per entry, before any file is touched; a hash already running is not interrupted.
  if (Status cancelled = check_sync_cancel(); !cancelled) return cancelled;
  const SourceData source = source_data(source_path, source_meta);
  // A dangling link or a link to a folder has no file data to hold against the server's answer, so
  // both go on to the lstat comparison below.
  if (webdav && !source.dangling && !source.points_to_folder) {
    const auto server = stat_webdav_file(*webdav, target_path);
    if (!server) return prefixed_error(kWebDavCheckFailed, server.error());
    if (!server.value().found) {
      add(entries, rel, SyncAction::Copy, false, source.size);
      return ok_status();
    }
    const auto& modified = server.value().modified;
    // Without a time from the server the source never counts as newer, and size and verify decide
    // alone.
    const bool newer = modified && static_cast<std::int64_t>(mtime_clamped_to_now(source.mtime)) > *modified + static_cast<std::int64_t>(kNewerBy);
    const bool equal = server.value().size == source.size && !newer &&
                       (!verify || files_equal_sha256(source_path, target_path));
    if (!equal) add(entries, rel, SyncAction::Update, false, source.size);
    return ok_status();
  }

  // lstat, so that a link at the target is seen as a link and not as what it points to.
  const auto target = lstat_retrying(target_path);
  if (!target) {
    if (target.error().kind != IoErrorKind::NotFound) {
      return prefixed_error("Ziel-Metadaten lesen fehlgeschlagen", target.error());
    }
    if (source.points_to_folder) {
      add(entries, rel, SyncAction::Copy, true, 0);
    } else {
      add(entries, rel, SyncAction::Copy, false, source.size);
    }
    return ok_status();
  }
  const struct stat& own = target.value();
  // Two links are equal when their texts are, whatever these point to: a folder, or nothing.
  if (source.is_link && S_ISLNK(own.st_mode)) {
    if (!link_texts_equal(source_path, target_path)) {
      add(entries, rel, SyncAction::Update, false, source.points_to_folder ? 0 : source.size);
    }
    return ok_status();
  }
  // The target exists and is not a link here, as two links were settled above; a dangling link
  // does not replace it.
  if (source.dangling) return ok_status();
  if (source.points_to_folder) {
    // A real folder at the target is accepted without a look at its contents.
    if (!S_ISDIR(own.st_mode)) add(entries, rel, SyncAction::Update, false, 0);
    return ok_status();
  }
  // A folder's own size (often 4096) can equal a file's, so a folder never counts as equal.
  const bool differs = S_ISDIR(own.st_mode) || static_cast<std::uint64_t>(own.st_size) != source.size ||
                       mtime_clamped_to_now(source.mtime) > system_time_to_unix_secs(own.st_mtim) + kNewerBy ||
                       (verify && !files_equal_sha256(source_path, target_path));
  // Only a newer source counts: with equal sizes, a source at 100 and a target at 500 add nothing
  // unless verify finds different contents.
  if (differs) add(entries, rel, SyncAction::Update, false, source.size);
  return ok_status();
}

}  // namespace tandemix
