/*
 * Serves libzip through two callbacks: one takes the archive's bytes into an open descriptor, the
 * other supplies a file's bytes and holds that file open just between OPEN and CLOSE. Each
 * callback works on a heap-allocated state that lives until libzip sends FREE, and keeps its error
 * there for the ERROR command to fetch. Failed system calls are also noted in the run's
 * PackFailure, which outlives the states. The reading side reports to ZipProgress as well and
 * checks its cancel flag on OPEN and READ.
 */
#include "browse/zip_sources.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "browse/zip_progress.h"
#include "platform/write_all.h"
#include "platform/io_error.h"

namespace tandemix {
namespace {

struct SinkState {
  int fd;
  PackFailure* failure;
  zip_error_t error;
};

// Records a system error in the source, for ZIP_SOURCE_ERROR, and in the run's failure. The -1 is
// libzip's failure result, so a callback can return this call directly.
zip_int64_t fail(zip_error_t& error, PackFailure& failure, int zip_code, int err) {
  zip_error_set(&error, zip_code, err);
  failure.note(err);
  return -1;
}

zip_int64_t sink_callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& s = *static_cast<SinkState*>(state);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
      // "Nothing there yet": libzip then starts a new archive instead of reading one.
      zip_error_set(&s.error, ZIP_ER_READ, ENOENT);
      return -1;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s.error, data, len);
    // All three leave an empty file with the offset at 0. Truncating alone keeps the old offset,
    // and the next write would then leave a gap of zeros before its bytes.
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
      if (ftruncate(s.fd, 0) != 0 || lseek(s.fd, 0, SEEK_SET) != 0) return fail(s.error, *s.failure, ZIP_ER_WRITE, errno);
      return 0;
    case ZIP_SOURCE_WRITE:
      if (!write_all(s.fd, static_cast<const char*>(data), len)) return fail(s.error, *s.failure, ZIP_ER_WRITE, errno);
      return static_cast<zip_int64_t>(len);
    case ZIP_SOURCE_SEEK_WRITE: {
      // Gives null and sets the error when len is too small for the struct.
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &s.error);
      if (!args) return -1;
      if (lseek(s.fd, args->offset, args->whence) < 0) return fail(s.error, *s.failure, ZIP_ER_SEEK, errno);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      const off_t at = lseek(s.fd, 0, SEEK_CUR);
      if (at < 0) return fail(s.error, *s.failure, ZIP_ER_TELL, errno);
      return at;
    }
    // Written bytes are already in the descriptor, so a commit has nothing left to move.
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
      return 0;
    case ZIP_SOURCE_FREE:
      zip_error_fini(&s.error);
      // The descriptor stays open because it belongs to the caller; s must not be touched after
      // this line.
      delete &s;
      return 0;
    default:
      zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

struct FileState {
  std::string path;
  std::uint64_t size;
  PackFailure* failure;
  ZipProgress* progress;
  // Is -1 while no file is open, so that CLOSE followed by FREE closes the descriptor once.
  int fd = -1;
  bool read_to_end = false;
  zip_error_t error;
};

// Leaves PackFailure alone, unlike fail(), because no system call failed.
zip_int64_t cancelled(zip_error_t& error) {
  zip_error_set(&error, ZIP_ER_CANCELLED, 0);
  return -1;
}

zip_int64_t file_callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& s = *static_cast<FileState*>(state);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    case ZIP_SOURCE_OPEN:
      if (s.progress->cancelled()) return cancelled(s.error);
      s.fd = open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
      if (s.fd < 0) return fail(s.error, *s.failure, ZIP_ER_OPEN, errno);
      s.progress->start_file(s.path, s.size);
      return 0;
    case ZIP_SOURCE_READ:
      if (s.progress->cancelled()) return cancelled(s.error);
      // Only EINTR repeats the read. A short read is returned as it is, since libzip asks again
      // until it gets 0.
      while (true) {
        const ssize_t n = read(s.fd, data, len);
        if (n > 0) s.progress->add_bytes(static_cast<std::uint64_t>(n));
        if (n == 0) s.read_to_end = true;
        if (n >= 0) return n;
        if (errno != EINTR) return fail(s.error, *s.failure, ZIP_ER_READ, errno);
      }
    case ZIP_SOURCE_CLOSE:
      if (s.fd >= 0) close(s.fd);
      s.fd = -1;
      // A close after a cancel or a read error comes without the end having been seen, so it
      // reports no finished file.
      if (s.read_to_end) s.progress->end_file(true);
      s.read_to_end = false;
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s.error);
      if (!st) return -1;
      zip_stat_init(st);
      // Only the size is marked valid; it is the figure the source was created with.
      st->valid |= ZIP_STAT_SIZE;
      st->size = s.size;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s.error, data, len);
    case ZIP_SOURCE_FREE:
      // Covers a source that is freed while its file is still open.
      if (s.fd >= 0) close(s.fd);
      zip_error_fini(&s.error);
      delete &s;
      return 0;
    default:
      zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Hands the state to a new function source, which frees it; frees it here when none is made.
template <class State, class Make>
zip_source_t* function_source(State* state, zip_source_callback callback, Make make) {
  // Must come before make, because libzip can already call the callback while it creates the
  // source.
  zip_error_init(&state->error);
  zip_source_t* source = make(callback, state);
  if (!source) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

}  // namespace

void PackFailure::note(int err) {
  // The first error wins: after EACCES, a later ENOSPC does not change the text.
  if (!text && err != 0) text = os_error_text(err);
}

zip_source_t* archive_file_sink(int fd, PackFailure& failure, zip_error_t* error) {
  return function_source(new SinkState{fd, &failure, {}}, sink_callback, [&](zip_source_callback callback, void* state) {
    return zip_source_function_create(callback, state, error);
  });
}

zip_source_t* lazy_file_source(zip_t* archive, std::string path, std::uint64_t size, PackFailure& failure,
                               ZipProgress& progress) {
  // This source is tied to an archive, so creation errors land in that archive; the sink exists
  // before any archive does and needs a separate error.
  return function_source(new FileState{std::move(path), size, &failure, &progress, -1, false, {}}, file_callback,
                         [&](zip_source_callback callback, void* state) {
                           return zip_source_function(archive, callback, state);
                         });
}

}  // namespace tandemix
