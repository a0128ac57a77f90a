#pragma once
// The local tree copy: one path (file, folder, symbolic link) into its final destination path,
// and the last step of a moved item.

#include <optional>
#include <string>

#include "platform/io_error.h"

namespace tandemix {

struct CopyContext;

// Whether something was left out (the value), or the error.
using CopyOutcome = Result<bool>;

// Copies `source` to `destination`. An existing destination is left (skipped) unless
// `overwrite`; folders are merged. Left out and marked skipped: the undo staging folder, the
// program's temporary files, an entry of a folder that vanished while the folder was copied,
// sockets, devices and pipes, a dangling link where links cannot be made. A `source` that does
// not exist fails with the not-found error. A set cancel flag gives the "cancelled" error. A child's error
// comes back with the child's path in front.
CopyOutcome copy_entry(const std::string& source, const std::string& destination, bool overwrite,
                       CopyContext& context);

// Where links cannot be made: copies what the link `src` points to (a file) to `dst`, after the
// parents' creation answered `parents`.
CopyOutcome copy_link_target_file(CopyContext& context, const std::string& src, const std::string& dst,
                                  const Status& parents);

// Where links cannot be made: copies the folder the link `src` points to into `dst`.
CopyOutcome copy_link_target_folder(CopyContext& context, const std::string& src,
                                    const std::string& dst, bool overwrite);

// The last step of a moved item: with something skipped the source stays and the move fails;
// otherwise the source is removed. The error text for the page, or none.
std::optional<std::string> finish_move(const std::string& source, bool skipped);

}  // namespace tandemix
