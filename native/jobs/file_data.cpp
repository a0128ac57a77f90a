#include "jobs/file_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/path_text.h"
#include "jobs/copy_errors.h"
#include "jobs/file_calls.h"
#include "jobs/progress_thread.h"
#include "platform/errno_names.h"

namespace tandemix {

namespace {

constexpr std::size_t kRangeChunk = std::size_t{8} << 20;  // between two cancel checks
constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr int kMaxRetries = 4;
constexpr std::chrono::milliseconds kFirstWait{500};
constexpr std::chrono::milliseconds kWaitStep{100};

enum class Metadata { All, Posix };  // with or without extended attributes

// Errors of a file system that refuses some metadata: the copy then tries with less.
bool is_metadata_refusal(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENODATA; }

// copy_file_range cannot copy between these two files; read and write can.
bool needs_read_write(int err) {
  return err == EXDEV || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

IoError errno_error(const std::string& path) { return IoError::from_errno(errno, path); }

Status write_all(int fd, const char* data, std::size_t size, const std::string& path) {
  const FileCalls& calls = file_calls();
  while (size > 0) {
    const ssize_t n = calls.write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(path);
    }
    if (n == 0) return IoError::from_errno(EIO, path);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return ok_status();
}

// The data of one file from the current offsets, by copy_file_range where the system can. That
// stops at `size` (the source's size when opened) without asking for the end: a source that grew
// meanwhile fails the size check and is copied again in full.
Status copy_data(int in, int out, std::uint64_t size, const std::string& dst, const CancelFlag& cancel,
                 FileProgressState* progress) {
  const FileCalls& calls = file_calls();
  bool by_range = true;
  std::uint64_t copied = 0;
  std::unique_ptr<char[]> buffer;
  while (true) {
    if (cancel.is_cancelled()) return cancelled_error();
    if (by_range) {
      if (copied >= size && size > 0) return ok_status();
      const ssize_t n = calls.copy_file_range(in, out, kRangeChunk);
      if (n < 0) {
        if (needs_read_write(errno)) {
          by_range = false;
          continue;
        }
        return errno_error(dst);
      }
      if (n == 0) return ok_status();
      copied += static_cast<std::uint64_t>(n);
      if (progress) progress->add_bytes(static_cast<std::uint64_t>(n));
      continue;
    }
    if (!buffer) buffer.reset(new char[kBlock]);
    const ssize_t n = calls.read(in, buffer.get(), kBlock);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(dst);
    }
    if (n == 0) return ok_status();
    Status written = write_all(out, buffer.get(), static_cast<std::size_t>(n), dst);
    if (!written.ok()) return written;
    if (progress) progress->add_bytes(static_cast<std::uint64_t>(n));
  }
}

// Every extended attribute of `in` (ACLs among them) onto `out`.
Status copy_xattrs(int in, int out, const std::string& src, const std::string& dst) {
  const FileCalls& calls = file_calls();
  ssize_t length = flistxattr(in, nullptr, 0);
  if (length < 0) {
    if (errno == EOPNOTSUPP) return ok_status();  // the source's file system keeps none
    return errno_error(src);
  }
  if (length == 0) return ok_status();
  std::vector<char> names(static_cast<std::size_t>(length));
  length = flistxattr(in, names.data(), names.size());
  if (length < 0) return errno_error(src);
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
    const char* name = names.data() + at;
    at += std::char_traits<char>::length(name) + 1;
    ssize_t size = fgetxattr(in, name, nullptr, 0);
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed since it was listed
      return errno_error(src);
    }
    value.resize(static_cast<std::size_t>(size));
    size = fgetxattr(in, name, value.data(), value.size());
    if (size < 0) return errno_error(src);
    if (calls.fsetxattr(out, name, value.data(), static_cast<std::size_t>(size)) != 0) {
      return errno_error(dst);
    }
  }
  return ok_status();
}

// Owner and group (a refusal is ignored: a copy of another user's file keeps its own owner),
// mode, and access and modification times in nanoseconds. `now` is dst as created; what it
// already has is not set again (each change costs a journal write on small files).
Status copy_posix_info(int out, const struct stat& st, const struct stat& now, const std::string& dst) {
  const FileCalls& calls = file_calls();
  const bool owner_differs = now.st_uid != st.st_uid || now.st_gid != st.st_gid;
  if (owner_differs && calls.fchown(out, st.st_uid, st.st_gid) != 0 && errno != EPERM && errno != EINVAL) {
    return errno_error(dst);
  }
  // A change of owner clears the set-id bits, so the mode follows it.
  if ((owner_differs || (now.st_mode & 07777) != (st.st_mode & 07777)) &&
      calls.fchmod(out, st.st_mode & 07777) != 0) {
    return errno_error(dst);
  }
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (calls.futimens(out, times) != 0) return errno_error(dst);
  return ok_status();
}

// What one attempt of the chain left behind.
struct Attempt {
  Status status = ok_status();
  bool created = false;       // dst was made by this attempt
  bool sizes_differ = false;  // after a successful copy
};

// Data and metadata from the open source (`st` its status when opened) into the open new file.
Attempt fill_new_file(int in, const struct stat& st, int out, const std::string& src, const std::string& dst,
                      Metadata level, const CancelFlag& cancel, FileProgressState* progress) {
  Attempt attempt;
  attempt.created = true;
  attempt.status = copy_data(in, out, static_cast<std::uint64_t>(st.st_size), dst, cancel, progress);
  if (attempt.status.ok() && level == Metadata::All) {
    attempt.status = copy_xattrs(in, out, src, dst);
  }
  struct stat written {}, after_src {};
  if (attempt.status.ok() && fstat(out, &written) != 0) attempt.status = errno_error(dst);
  if (attempt.status.ok()) attempt.status = copy_posix_info(out, st, written, dst);
  if (!attempt.status.ok()) return attempt;
  if (fstat(in, &after_src) != 0) {
    attempt.status = errno_error(src);
  } else {
    attempt.sizes_differ = written.st_size != after_src.st_size;
  }
  return attempt;
}

// The source opened for reading, with its status; the error as an attempt's status.
Status open_source(const std::string& src, Fd& in, struct stat& st, FileProgressState* progress) {
  in = Fd(file_calls().open(src.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (!in.ok() || fstat(in.get(), &st) != 0) return errno_error(src);
  if (progress) progress->note_source_size(static_cast<std::uint64_t>(st.st_size));
  return ok_status();
}

mode_t new_file_mode(const struct stat& st) { return (st.st_mode & 0777) | S_IWUSR; }

// One copy of data and metadata, as the system's file copy makes it.
Attempt copy_once(const std::string& src, const std::string& dst, Metadata level,
                  const CancelFlag& cancel, FileProgressState* progress) {
  Attempt attempt;
  Fd in(-1);
  struct stat st {};
  attempt.status = open_source(src, in, st, progress);
  if (!attempt.status.ok()) return attempt;
  Fd out(file_calls().open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode(st)));
  if (!out.ok()) {
    attempt.status = errno_error(dst);
    return attempt;
  }
  return fill_new_file(in.get(), st, out.get(), src, dst, level, cancel, progress);
}

bool refused(const Status& status) {
  return !status.ok() && status.error().code != 0 && is_metadata_refusal(status.error().code);
}

Status buffered_copy(const std::string& src, const std::string& dst, const CancelFlag& cancel,
                     FileProgressState* progress, bool& created) {
  const FileCalls& calls = file_calls();
  struct stat st {};
  if (stat(src.c_str(), &st) != 0) return errno_error(src);
  const auto expected = static_cast<std::uint64_t>(st.st_size);
  if (progress) progress->note_source_size(expected);
  Fd in(calls.open(src.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (!in.ok()) return errno_error(src);
  Fd out(calls.open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!out.ok()) return errno_error(dst);
  created = true;
  set_progress_source(progress, std::nullopt);
  std::unique_ptr<char[]> buffer(new char[kBlock]);
  std::uint64_t copied = 0;
  while (true) {
    if (cancel.is_cancelled()) return cancelled_error();
    const ssize_t n = calls.read(in.get(), buffer.get(), kBlock);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(src);
    }
    if (n == 0) break;
    Status written = write_all(out.get(), buffer.get(), static_cast<std::size_t>(n), dst);
    if (!written.ok()) return written;
    copied += static_cast<std::uint64_t>(n);
    if (progress) progress->add_bytes(static_cast<std::uint64_t>(n));
  }
  // On the medium, so that the size read next means something on network volumes; a file
  // system that offers no sync answers EINVAL or EROFS.
  if (calls.fsync(out.get()) != 0 && errno != EINVAL && errno != EROFS) return errno_error(dst);
  struct stat written {};
  if (fstat(out.get(), &written) != 0) return errno_error(dst);
  const auto dst_size = static_cast<std::uint64_t>(written.st_size);
  if (copied != expected || dst_size != expected) {
    return IoError::own(IoErrorKind::Other,
                        "unvollständiger Schreibvorgang: erwartet " + std::to_string(expected) +
                            " Byte, geschrieben " + std::to_string(copied) + " Byte, Ziel " +
                            std::to_string(dst_size) + " Byte",
                        dst);
  }
  return ok_status();
}

// All metadata; refused: without extended attributes; refused again, or sizes that differ: the
// verified buffered copy. `created` tells whether dst now holds something this chain made.
Status copy_chain(const std::string& src, const std::string& dst, const CancelFlag& cancel,
                  FileProgressState* progress, bool& created) {
  const FileCalls& calls = file_calls();
  set_progress_source(progress, dst);
  Attempt attempt = copy_once(src, dst, Metadata::All, cancel, progress);
  created = attempt.created;
  if (refused(attempt.status)) {
    if (created) calls.unlink(dst.c_str());
    set_progress_source(progress, dst);
    attempt = copy_once(src, dst, Metadata::Posix, cancel, progress);
    created = attempt.created;
    if (refused(attempt.status)) {
      if (created) calls.unlink(dst.c_str());
      created = false;
      return buffered_copy(src, dst, cancel, progress, created);
    }
  }
  if (!attempt.status.ok()) return attempt.status;
  if (attempt.sizes_differ) {
    calls.unlink(dst.c_str());
    created = false;
    return buffered_copy(src, dst, cancel, progress, created);
  }
  return ok_status();
}

}  // namespace

std::optional<Status> copy_file_local_unnamed(const std::string& src, const std::string& dst,
                                             const CancelFlag& cancel, FileProgressState* progress) {
  if (has_nul_byte(src) || has_nul_byte(dst)) return Status(nul_byte_error());
  const auto split = split_last_component(dst);
  if (!split || split->name.empty()) return std::nullopt;
  const std::string parent = split->parent.empty() ? std::string(".") : std::string(split->parent);
  set_progress_source(progress, std::nullopt);
  Fd in(-1);
  struct stat st {};
  if (Status opened = open_source(src, in, st, progress); !opened.ok()) return opened;
  Fd out(file_calls().open(parent.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, new_file_mode(st)));
  // A file system without unnamed files (network and FUSE ones mostly): the named way.
  if (!out.ok()) return std::nullopt;
  const Attempt attempt = fill_new_file(in.get(), st, out.get(), src, dst, Metadata::All, cancel, progress);
  if (attempt.status.ok() && attempt.sizes_differ) return std::nullopt;
  if (refused(attempt.status)) return std::nullopt;
  // The named way retries what a network file system may answer for a moment.
  if (!attempt.status.ok() && is_transient_network_error(attempt.status.error())) return std::nullopt;
  if (!attempt.status.ok()) return attempt.status;  // the unnamed file goes with its descriptor
  // Only a complete file gets a name; one taken meanwhile is kept and the link fails with EEXIST.
  const std::string self = "/proc/self/fd/" + std::to_string(out.get());
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, dst.c_str(), AT_SYMLINK_FOLLOW) == 0) return ok_status();
  if (errno == EEXIST) return Status(IoError::from_errno(EEXIST, dst));
  return std::nullopt;  // no /proc, or a file system that links no unnamed file
}

Status copy_buffered_verified(const std::string& src, const std::string& dst,
                              const CancelFlag& cancel, FileProgressState* progress) {
  bool created = false;
  return buffered_copy(src, dst, cancel, progress, created);
}

Status copy_file_local(const std::string& src, const std::string& dst, const CancelFlag& cancel,
                       FileProgressState* progress) {
  if (has_nul_byte(src) || has_nul_byte(dst)) return nul_byte_error();
  const FileCalls& calls = file_calls();
  for (int retry = 0;; ++retry) {
    bool created = false;
    Status result = copy_chain(src, dst, cancel, progress, created);
    if (result.ok()) return result;
    if (created) calls.unlink(dst.c_str());
    if (!is_transient_network_error(result.error()) || retry >= kMaxRetries || cancel.is_cancelled()) {
      return result;
    }
    const auto wait = kFirstWait * (1 << retry);
    for (auto slept = std::chrono::milliseconds{0}; slept < wait; slept += kWaitStep) {
      if (cancel.is_cancelled()) return cancelled_error();
      calls.sleep(kWaitStep);
    }
  }
}

}  // namespace tandemix
