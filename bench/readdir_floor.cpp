// The floor of a folder listing: readdir and one no-follow statx per entry, nothing kept. Prints
// the seconds of one pass over FOLDER and the entries seen, for benchmarks that set a listing
// against it in the same run (bench/listings). Exits 2 on wrong arguments or a failure.
//
// Usage: bench_readdir_floor FOLDER

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "bench_support.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: bench_readdir_floor FOLDER   (reads FOLDER, writes nothing)\n");
    return 2;
  }
  const auto start = tandemix::bench::Clock::now();
  DIR* dir = opendir(argv[1]);
  if (dir == nullptr) {
    std::fprintf(stderr, "bench_readdir_floor: %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  const int fd = dirfd(dir);
  unsigned long entries = 0;
  unsigned long long bytes = 0;
  while (const dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct statx sx {};
    if (statx(fd, d->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_SIZE | STATX_MTIME | STATX_BTIME, &sx) == 0) {
      bytes += sx.stx_size;  // used, so the call is not dropped
    }
    ++entries;
  }
  closedir(dir);
  std::printf("readdir_floor: %.6f s, %lu entries (%llu bytes)\n", tandemix::bench::seconds_since(start), entries, bytes);
  return 0;
}
