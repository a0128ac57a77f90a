#pragma once
// Copying onto a WebDAV volume that the system mounted by talking to its server: files go up
// with PUT and are confirmed with PROPFIND, folders are made with MKCOL. The mounted file
// system itself is not written.

#include <map>
#include <optional>
#include <string>

#include "core/cancel_flag.h"
#include "platform/io_error.h"
#include "volumes/webdav_lookup.h"

namespace tandemix {

// The logins of a run's servers, looked up once per mount URL (none: nothing stored).
using WebDavLogins = std::map<std::string, std::optional<NetworkLogin>>;

// "WebDAV-Zugangsdaten konnten nicht … gelesen werden. Bitte das Laufwerk neu verbinden."
// (kind permission denied).
IoError webdav_credentials_error();

// Whether a login is kept for the volume's server (looked up once per run and mount URL).
bool webdav_login_stored(const volumes::WebDavMount& mount, WebDavLogins& logins);

enum class WebDavFolderOutcome { Made, NoServerAccess };

// MKCOL for `folder` below the mount. Made also when it exists (405). No server access when
// the mount URL has no host, the folder has no URL or no login is stored; an error for a
// refused request ("WebDAV-Ordner konnte nicht angelegt werden…") or "cancelled".
Result<WebDavFolderOutcome> webdav_mkcol(const volumes::WebDavMount& mount, const std::string& folder,
                                         const CancelFlag& cancel, WebDavLogins& logins);

// Uploads the file `src` to the server resource of `dst` and confirms its size. An existing
// `dst` is replaced only after a complete upload beside it (a temporary resource moved over it);
// a failed or cancelled upload leaves no resource of its own on the server, and never deletes
// one the server held before (asked first when the mounted view does not show `dst`).
Status webdav_upload_file(const std::string& src, const std::string& dst, const volumes::WebDavMount& mount,
                          const CancelFlag& cancel, WebDavLogins& logins);

}  // namespace tandemix
