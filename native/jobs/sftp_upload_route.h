#pragma once
// The copy engine's handling of an item whose destination lies on an SFTP drive of the
// program's own: checks, the login pieces, then the direct SFTP upload with its progress.

#include "jobs/copy_routes.h"

namespace tandemix {

// Uploads the item. A temporary-name source and anything the upload left out answer "done with
// skips" (a move then keeps its source); errors come back as "<source>: <error>".
RouteResult sftp_upload_item(const RoutedItem& item, const SftpDrive& drive, CopyContext& context);

// The path of `destination` below the drive folder `mount`, names joined with "/". Fails with
// "Ungültiger SFTP-Dateiname" (a name that is not UTF-8), "Ungültiger SFTP-Zielpfad" (".." or
// outside the drive) or "Das Stammverzeichnis des SFTP-Laufwerks kann nicht kopiert werden".
Result<std::string> sftp_remote_path(const std::string& destination, const std::string& mount);

}  // namespace tandemix
