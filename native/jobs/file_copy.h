#pragma once
// Copying one regular file into its final place: a new destination is written under its own
// name, an existing one is replaced through a temporary sibling and a rename, and the run's
// progress thread reports the file meanwhile.

#include <cstdint>
#include <string>

#include "platform/io_error.h"

namespace tandemix {

struct CopyContext;
class FileProgressState;

// Copies one regular file. `destination_existed` tells whether something was at dst (not
// following a link) when the engine looked; the engine calls this only when it was absent or
// may be replaced. A new dst is created exclusively and removed again when the copy fails or
// is cancelled; an existing one stays untouched until the copy is complete beside it.
Status copy_file_into_place(CopyContext& context, const std::string& src, const std::string& dst,
                            bool destination_existed);

// The bytes of one file: the local copy (copy_file_local) or, with the context's WebDAV target,
// the upload.
Status copy_file_data(CopyContext& context, const std::string& src, const std::string& dst,
                      FileProgressState* progress);

// ".<name>.tandemix-<pid>-<n>.inprogress" beside the destination.
std::string temp_sibling_name(const std::string& parent, const std::string& name, std::uint64_t n);

// A counter value for a new temporary name: each call a new one, shared by the whole process.
std::uint64_t next_temp_sibling_counter();

// Tests only: the counter value the next temporary name will take.
std::uint64_t peek_temp_sibling_counter();

}  // namespace tandemix
