/*
 * Claims a temporary name by trying to create the item under it, so no other process can take the
 * name between a check and its use.
 */
#include "browse/zip_temp.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/path_text.h"

namespace tandemix {

std::string zip_temp_name(std::string_view target_name, std::uint64_t counter) {
  // Target "out", process 42 and counter 3 give ".out.tandemix-42-3.inprogress".
  return "." + std::string(target_name) + ".tandemix-" + std::to_string(getpid()) + "-" +
         std::to_string(counter) + ".inprogress";
}

std::uint64_t next_zip_temp_counter() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1);
}

Result<std::string> create_zip_temp(const std::string& folder, std::string_view target_name,
                                    const std::function<int(const std::string& path)>& create) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string path = join_path(folder, zip_temp_name(target_name, next_zip_temp_counter()));
    const int err = create(path);
    if (err == 0) return path;
    // Only a taken name is worth another try; an error such as EACCES would come back for the next
    // name too.
    if (err != EEXIST) return IoError::from_errno(err);
  }
  return IoError::own(IoErrorKind::AlreadyExists, "keine freie temporäre Zieldatei gefunden");
}

}  // namespace tandemix
