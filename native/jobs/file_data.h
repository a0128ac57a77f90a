#pragma once
// The bytes and metadata of one local file: the system copy with all metadata, its fallbacks
// (without extended attributes, then a verified buffered copy), the size check and the retries
// after transient network errors.

#include <optional>
#include <string>

#include "core/cancel_flag.h"
#include "platform/io_error.h"

namespace tandemix {

class FileProgressState;

// Copies src to dst, which is created exclusively (an existing dst fails with EEXIST and is
// left alone). Data goes by copy_file_range (read/write where the system cannot), then the
// extended attributes, owner (a refusal is ignored), mode and times in nanoseconds. Metadata
// refused: again without extended attributes, then copy_buffered_verified. Sizes that differ
// afterwards: copy_buffered_verified. A transient network error is retried up to four times
// after 500, 1000, 2000 and 4000 ms. A set cancel flag, seen between chunks and in the waits,
// ends it with the "cancelled" error. On any failure nothing it created is left at dst.
Status copy_file_local(const std::string& src, const std::string& dst, const CancelFlag& cancel,
                       FileProgressState* progress);

// Copies src, data and all metadata as copy_file_local, into a new unnamed file in dst's folder
// and gives it dst's name only once it is complete, so that a crash leaves nothing at all. A
// name taken meanwhile keeps what is there and fails with EEXIST; cancelled and the errors of the
// data are answered as they are. None when the folder's file system offers no unnamed files,
// refuses a step of them (metadata, the link) or answers a transient network error: the caller
// then copies the named way, which retries.
std::optional<Status> copy_file_local_unnamed(const std::string& src, const std::string& dst,
                                             const CancelFlag& cancel, FileProgressState* progress);

// Copies src to dst (created exclusively, mode 0666 before the umask) in 1 MiB blocks, counting
// them into `progress`, syncs dst and checks that the bytes copied and dst's size both equal
// the source's size ("unvollständiger Schreibvorgang: erwartet …" otherwise). Leaves what it
// wrote when it fails; the caller removes it.
Status copy_buffered_verified(const std::string& src, const std::string& dst,
                              const CancelFlag& cancel, FileProgressState* progress);

}  // namespace tandemix
