#pragma once
// Packing files and folders into a new ZIP archive. The archive is built under a temporary name
// beside the target and moved into place with an exclusive rename, so the target exists only
// once it is complete, nothing is ever replaced, and a failure leaves nothing behind.

#include <optional>
#include <string>
#include <vector>

namespace tandemix {

class ZipProgress;

// Packs the sources (tilde expanded; folders with everything below them, links below a folder
// left out) into `dst`. File entries: deflate level 6, mode 100644; folder entries: stored, mode
// 40755; every entry dated 1980-01-01 00:00. Entry names keep the bytes of the file names.
// Missing sources are skipped, but when not one exists the answer is "<first>: No such file or
// directory (os error 2)". None on success, else the error text.
std::optional<std::string> zip_create(const std::vector<std::string>& srcs, const std::string& dst);

// The same as a run that `progress` follows: it reports the files as it finds and packs them and
// stops at the next entry or chunk once its flag is set, answering kZipCancelledText with
// neither the archive nor its temporary file left.
std::optional<std::string> zip_create(const std::vector<std::string>& srcs, const std::string& dst,
                                      ZipProgress& progress);

}  // namespace tandemix
