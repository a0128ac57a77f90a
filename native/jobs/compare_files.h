#pragma once
// Comparing one file or link of the source with what the target holds at the same place.

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/sync_preview_entry.h"
#include "platform/io_error.h"
#include "volumes/webdav_lookup.h"

namespace tandemix {

// The time in whole seconds since the epoch, but never later than now: a file dated in the
// future counts as modified now.
std::uint64_t mtime_clamped_to_now(const timespec& time);

// The SHA-256 digest of the file's content, read 128 KiB at a time.
Result<std::array<unsigned char, 32>> sha256_file(const std::string& path);

// True only when both files could be read to the end and their digests are equal.
bool files_equal_sha256(const std::string& a, const std::string& b);

// Adds the line that the source file or link (with its own metadata `source_meta`) needs at the
// target path: "copy" when the target lacks it, "update" when it differs, nothing when equal.
// Differs: other size, source more than 2 s newer, other link text, a file against a folder,
// and with `verify` other content. With a WebDAV target (not null) a file, or a link to one, is
// compared with what its server reports. Fails with "Ziel-Metadaten lesen fehlgeschlagen: …" or
// "WebDAV-Ziel am Server prüfen fehlgeschlagen: …".
Status compare_file_entry(std::string_view rel, const std::string& source_path, const std::string& target_path,
                          const struct stat& source_meta, const volumes::WebDavTarget* webdav, bool verify,
                          std::vector<SyncPreviewEntry>& entries);

// The error `error` with its text behind `prefix` and ": "; kind and path stay.
IoError prefixed_error(std::string_view prefix, const IoError& error);

}  // namespace tandemix
