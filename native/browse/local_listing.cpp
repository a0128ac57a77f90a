#include "browse/local_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "browse/entry_builder.h"
#include "core/path_text.h"
#include "platform/parallel_chunks.h"

namespace tandemix {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

struct NamedItem {
  std::string name;
  unsigned char d_type;
};

// One status call per entry is most of a listing's time, and each waits on the kernel (or a
// network file system's server): a big folder's statuses are read on a few threads at once. The
// entries themselves are built on the caller's thread, so that their memory comes from one heap
// and goes back to it as one (other threads' heaps would keep what a listing freed).
constexpr std::size_t kStatusThreads = 4;
constexpr std::size_t kEntriesPerThread = 4096;

}  // namespace

Result<DirListing> list_local_dir(const std::string& dir, bool show_hidden) {
  if (has_nul_byte(dir)) return nul_byte_error();
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno, dir);
  std::unique_ptr<DIR, DirCloser> stream(fdopendir(fd));
  if (!stream) {
    const int err = errno;
    close(fd);
    return IoError::from_errno(err, dir);
  }
  DirListing listing;
  std::vector<NamedItem> items;
  for (;;) {
    errno = 0;
    const dirent* d = readdir(stream.get());
    if (d == nullptr) {
      // A read error ends the enumeration; the entry it stood for is counted as unreadable.
      if (errno != 0) ++listing.skipped;
      break;
    }
    if (d->d_name[0] == '.' &&
        (d->d_name[1] == '\0' || (d->d_name[1] == '.' && d->d_name[2] == '\0'))) {
      continue;
    }
    if (d->d_name[0] == '.' && !show_hidden) continue;
    items.push_back({d->d_name, d->d_type});
  }
  std::vector<std::optional<struct statx>> statuses(items.size());
  for_each_chunk(items.size(), kStatusThreads, kEntriesPerThread, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) statuses[i] = entry_status(fd, items[i].name.c_str(), {});
  });
  listing.entries.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string path = join_path(dir, items[i].name);
    // By the full path where the folder could not say (the name alone was not enough).
    if (!statuses[i]) statuses[i] = entry_status(-1, nullptr, path);
    listing.entries.push_back(build_dir_entry(items[i].name, std::move(path), dirent_type_bits(items[i].d_type), statuses[i]));
  }
  return listing;
}

}  // namespace tandemix
