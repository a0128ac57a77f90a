#pragma once
// The two libzip sources that packing uses: the archive written into a file we created
// ourselves (libzip would otherwise write its own "name.XXXXXX" and rename it over the target
// with a plain rename), and a file entry whose file is opened only while its entry is written
// (libzip reads every source at close).

#include <cstdint>
#include <optional>
#include <string>

#include <zip.h>

namespace tandemix {

class ZipProgress;

// The first system failure any source of one run met, as the system's text; libzip's own error
// would hide it behind its generic words.
struct PackFailure {
  std::optional<std::string> text;
  void note(int err);
};

// A source that writes the archive into the open descriptor (from offset 0, truncating) and
// reports that no archive exists yet. The descriptor stays the caller's; `failure` must outlive
// the source.
zip_source_t* archive_file_sink(int fd, PackFailure& failure, zip_error_t* error);

// A source for the file at `path` of `size` bytes, opened when libzip starts reading it and
// closed when it is done; owned by libzip once added. It reports its bytes to `progress` and
// fails (ZIP_ER_CANCELLED) at its next chunk once the run's flag is set; `progress` must outlive
// the source.
zip_source_t* lazy_file_source(zip_t* archive, std::string path, std::uint64_t size, PackFailure& failure,
                               ZipProgress& progress);

}  // namespace tandemix
