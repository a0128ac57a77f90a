#include "browse/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "browse/entry_builder.h"
#include "core/path_text.h"

namespace tandemix {
namespace {

constexpr std::size_t kBufferBytes = 32 * 1024;
constexpr unsigned kNoFollow = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An entry read ahead from a folder whose descriptor was closed.
struct Pending {
  std::string name;
  unsigned char d_type;
};

// One folder on the way down. Reads with getdents64 while its descriptor is open; once the
// descriptor is closed to stay within the limit, from the entries read ahead.
struct Frame {
  std::string path;
  std::size_t depth = 0;
  int fd = -1;
  std::unique_ptr<char[]> buffer;
  std::size_t pos = 0, len = 0;
  std::vector<Pending> pending;
  std::size_t next_pending = 0;
  int deferred_error = 0;  // a read error met while reading ahead, reported after those entries
};

struct Next {
  enum Kind { Entry, End, Error } kind;
  const char* name = nullptr;
  unsigned char d_type = DT_UNKNOWN;
  int error = 0;
};

// The next entry of an open folder ("." and ".." left out).
Next read_open(Frame& f) {
  for (;;) {
    while (f.pos < f.len) {
      const auto* d = reinterpret_cast<const struct dirent64*>(f.buffer.get() + f.pos);
      f.pos += d->d_reclen;
      if (!is_dot_or_dot_dot(d->d_name)) return {Next::Entry, d->d_name, d->d_type};
    }
    const ssize_t n = getdents64(f.fd, f.buffer.get(), kBufferBytes);
    if (n < 0) return {Next::Error, nullptr, DT_UNKNOWN, errno};
    if (n == 0) return {Next::End};
    f.pos = 0;
    f.len = static_cast<std::size_t>(n);
  }
}

Next read_next(Frame& f) {
  if (f.fd >= 0) return read_open(f);
  if (f.next_pending < f.pending.size()) {
    const Pending& p = f.pending[f.next_pending++];
    return {Next::Entry, p.name.c_str(), p.d_type};
  }
  if (f.deferred_error != 0) {
    const int error = f.deferred_error;
    f.deferred_error = 0;
    return {Next::Error, nullptr, DT_UNKNOWN, error};
  }
  return {Next::End};
}

class Walker {
 public:
  explicit Walker(WalkVisitor& visitor) : visitor_(visitor) {}
  ~Walker() {
    while (!frames_.empty()) pop();
  }

  void push(std::string path, std::size_t depth, int fd) {
    Frame f;
    f.path = std::move(path);
    f.depth = depth;
    f.fd = fd;
    f.buffer = std::make_unique<char[]>(kBufferBytes);
    frames_.push_back(std::move(f));
    ++open_;
  }

  void run() {
    std::string path;
    while (!frames_.empty()) {
      const std::size_t index = frames_.size() - 1;
      Frame& f = frames_[index];
      const Next next = read_next(f);
      if (next.kind == Next::End) {
        pop();
        continue;
      }
      if (next.kind == Next::Error) {
        const IoError error = IoError::from_errno(next.error, f.path);
        const std::size_t depth = f.depth;
        pop();  // a folder that cannot be read on ends there
        if (visitor_.error(error, depth) == WalkStep::Stop) return;
        continue;
      }
      path.assign(f.path);
      if (path.empty() || path.back() != '/') path += '/';
      path += next.name;
      unsigned type = dirent_type_bits(next.d_type);
      WalkItem item(next.name, path, type, f.depth + 1, f.fd);
      if (type == 0) {
        if (auto status = item.status(STATX_TYPE)) type = status->stx_mode & S_IFMT;
        item = WalkItem(next.name, path, type, f.depth + 1, f.fd);
      }
      const WalkStep step = visitor_.item(item);
      if (step == WalkStep::Stop) return;
      if (step == WalkStep::Enter && type == S_IFDIR) {
        if (enter(index, next.name, path, f.depth + 1) == WalkStep::Stop) return;
      }
    }
  }

 private:
  // Opens the folder item of frames_[parent] and pushes it, first closing the oldest open folder
  // when the limit is reached. Links are never followed, also when one took the folder's place.
  WalkStep enter(std::size_t parent, const char* name, const std::string& path, std::size_t depth) {
    const std::string child_name(name);  // `name` may live in a buffer that spilling frees
    if (open_ >= kMaxOpenFolders) spill_oldest();
    const int parent_fd = frames_[parent].fd;
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = parent_fd >= 0 ? openat(parent_fd, child_name.c_str(), kFlags)
                                  : open(path.c_str(), kFlags);
    if (fd < 0) return visitor_.error(IoError::from_errno(errno, path), depth);
    push(path, depth, fd);
    return WalkStep::Enter;
  }

  // Reads the rest of the oldest open folder ahead and closes its descriptor.
  void spill_oldest() {
    for (Frame& f : frames_) {
      if (f.fd < 0) continue;
      for (;;) {
        const Next next = read_open(f);
        if (next.kind == Next::End) break;
        if (next.kind == Next::Error) {
          f.deferred_error = next.error;
          break;
        }
        f.pending.push_back({next.name, next.d_type});
      }
      close_frame(f);
      return;
    }
  }

  void close_frame(Frame& f) {
    if (f.fd < 0) return;
    close(f.fd);
    f.fd = -1;
    f.buffer.reset();
    --open_;
  }

  void pop() {
    close_frame(frames_.back());
    frames_.pop_back();
  }

  WalkVisitor& visitor_;
  std::vector<Frame> frames_;
  std::size_t open_ = 0;  // frames whose descriptor is open
};

}  // namespace

std::optional<struct statx> WalkItem::status(unsigned mask) const {
  struct statx sx {};
  const int rc = folder_fd_ >= 0 ? statx(folder_fd_, name_.data(), kNoFollow, mask, &sx)
                                 : statx(AT_FDCWD, path_.data(), kNoFollow, mask, &sx);
  if (rc != 0) return std::nullopt;
  return sx;
}

void walk_tree(const std::string& root, WalkVisitor& visitor) {
  if (has_nul_byte(root)) {
    IoError error = nul_byte_error();
    error.path = root;
    visitor.error(error, 0);
    return;
  }
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    if (error == ENOTDIR && stat(root.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return;  // a file
    visitor.error(IoError::from_errno(error, root), 0);
    return;
  }
  Walker walker(visitor);
  walker.push(root, 0, fd);
  walker.run();
}

}  // namespace tandemix
