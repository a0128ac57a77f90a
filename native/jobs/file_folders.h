#pragma once
// Folders of a copy: the parents of a destination file, the destination of a copied folder and
// the entries of a source folder.

#include <string>
#include <utility>
#include <vector>

#include "platform/io_error.h"

namespace tandemix {

struct CopyContext;

// Creates the path and every missing ancestor (mode 0777 before the umask); existing folders
// are fine, an existing non-folder is an error.
Status create_folder_with_ancestors(const std::string& path);

// The folders above a destination file: locally with their ancestors, on a WebDAV volume by
// a request per folder. A destination without a parent: "ungültiger Zielpfad".
Status create_copy_parents(CopyContext& context, const std::string& dst);

// Created: the folder was made by this call, so nothing was in it then.
enum class FolderStep { Proceed, Created, Skipped };

// The destination folder of a copied folder (see create_local_copy_folder); on a WebDAV volume
// by a request.
Result<FolderStep> create_copy_folder(CopyContext& context, const std::string& dst, bool overwrite);

// Missing: created with its ancestors (Created). A folder (not a link to one): used. Anything else:
// skipped, or with `overwrite` removed and created.
Result<FolderStep> create_local_copy_folder(const std::string& dst, bool overwrite);

// Gives the destination folder the permission bits of the source folder (followed when a link),
// once its content is written, so that a read-only folder could be filled first. A file system
// that holds no modes, or a folder of another owner, keeps what it has; on a WebDAV volume
// nothing is set. Fails with the error of reading the source or of setting the mode.
Status keep_folder_mode(const CopyContext& context, const std::string& src, const std::string& dst);

// (entry path, entry name) of every entry, in the order the folder yields them; the first error
// met ends the listing.
Result<std::vector<std::pair<std::string, std::string>>> read_copy_entries(const std::string& folder);

}  // namespace tandemix
