/*
 * Makes a PNG data URL from an image file by way of a short-lived file. read_image_thumb opens the
 * source first, then makes a private folder, has the thumbnail written there, reads it back and
 * encodes it. Descriptor and RequestFolder release what they hold in their destructors, so each
 * early return cleans up as well.
 */
#include "browse/image_thumb.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/data_url.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/temp_dir.h"
#include "platform/thumbnailer.h"

namespace tandemix {
namespace {

constexpr std::uint32_t kDefaultEdge = 256;
constexpr std::uint32_t kMaxEdge = 1024;

// Owns one file descriptor and closes it at the end of its scope. It cannot be copied, as two
// owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A folder of this request's own (mode 0700), removed with the picture in it when it goes.
class RequestFolder {
 public:
  explicit RequestFolder(std::string path) : path_(std::move(path)) {}
  ~RequestFolder() {
    // The picture goes first, because rmdir removes only an empty folder. picture_ stays empty
    // until picture() has been called.
    if (!picture_.empty()) unlink(picture_.c_str());
    rmdir(path_.c_str());
  }
  RequestFolder(const RequestFolder&) = delete;
  RequestFolder& operator=(const RequestFolder&) = delete;
  // The picture's path in the folder: "<name>.png", or "thumb.png" when that would be no name.
  const std::string& picture(std::string_view name) {
    // The 4 is the length of ".png": with a NAME_MAX of 255, a name of 251 bytes still fits and
    // one of 252 becomes "thumb".
    if (name.empty() || name.size() + 4 > NAME_MAX) name = "thumb";
    picture_ = join_path(path_, std::string(name) + ".png");
    return picture_;
  }

 private:
  std::string path_;
  std::string picture_;
};

Result<std::string> read_whole(const std::string& path) {
  // O_NOFOLLOW makes the open fail if a symbolic link stands in the picture's place.
  const Descriptor fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return IoError::from_errno(errno);
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    // A read interrupted by a signal has failed for no lasting reason and is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return IoError::from_errno(errno);
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// Drops the path, so that a failed write is reported without naming the temporary picture.
IoError without_path(const IoError& error) {
  IoError out = error;
  out.path.clear();
  return out;
}

}  // namespace

int thumbnail_edge(std::uint32_t size) {
  // 0 gives 256, 100 stays 100 and 5000 gives 1024, so the result always fits an int.
  return static_cast<int>(size == 0 ? kDefaultEdge : std::min(size, kMaxEdge));
}

Result<std::string> read_image_thumb(const std::string& path, std::uint32_t size) {
  const std::string expanded = expand_tilde(path);
  if (has_nul_byte(expanded)) return nul_byte_error();
  // Opened before the folder is made, so a source that cannot be used leaves nothing to remove.
  const Result<int> opened = open_picture_source(expanded);
  if (!opened) return opened.error();
  const Descriptor source(opened.value());

  std::string folder_path = join_path(temp_dir(), "tandemix-thumbs-XXXXXX");
  // mkdtemp replaces the six X in place, so folder_path holds the real name from here on.
  if (!mkdtemp(folder_path.data())) return IoError::from_errno(errno);
  RequestFolder folder(folder_path);
  const auto split = split_last_component(expanded);
  const std::string& picture = folder.picture(split ? split->name : std::string_view());
  Status written = write_thumbnail_png(source.get(), thumbnail_edge(size), picture);
  if (!written) return without_path(written.error());
  auto png = read_whole(picture);
  if (!png) return png.error();
  return png_data_url(png.value());
}

}  // namespace tandemix
