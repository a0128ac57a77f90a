#pragma once
// Copying one regular file into its final place: a local file, new or replaced, is written under
// a temporary sibling name and renamed into place only once it is complete; the run's progress
// thread reports the file meanwhile.

#include <cstdint>
#include <string>

#include "platform/io_error.h"

namespace tandemix {

struct CopyContext;
class FileProgressState;

// Copies one regular file. `destination_existed` tells whether something was at dst (not
// following a link) when the engine looked; the engine calls this only when it was absent or
// may be replaced. A local copy goes to a temporary sibling, which then takes dst's name: a new
// one only while the name is still free (else nothing changes and the error is of kind already
// exists), an existing one by a rename over it. On failure or cancellation no sibling is left
// and dst is as it was. A WebDAV upload goes straight to dst.
Status copy_file_into_place(CopyContext& context, const std::string& src, const std::string& dst,
                            bool destination_existed);

// The bytes of one file: the local copy (copy_file_local) or, with the context's WebDAV target,
// the upload.
Status copy_file_data(CopyContext& context, const std::string& src, const std::string& dst,
                      FileProgressState* progress);

// ".<name>.tandemix-<pid>-<n>.inprogress" beside the destination; where that would pass the
// name limit of 255 bytes, the name part is cut short (at a character boundary when the name is
// UTF-8) and the marker, pid and counter kept.
std::string temp_sibling_name(const std::string& parent, const std::string& name, std::uint64_t n);

// A counter value for a new temporary name: each call a new one, shared by the whole process.
std::uint64_t next_temp_sibling_counter();

// Tests only: the counter value the next temporary name will take.
std::uint64_t peek_temp_sibling_counter();

}  // namespace tandemix
