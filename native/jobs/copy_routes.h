#pragma once
// Where a copy item goes besides the local tree copy: the look-ups that tell on which kind of
// drive a path lies, and the handlers of the routes that copy through something else (direct
// SFTP, rclone, object storage, WebDAV requests). Each look-up answers "not there" until the
// part that knows such drives sets it; a route whose handler is not set ends the run with
// "<source>: Kopieren von oder zu diesem Laufwerk ist nicht verfügbar" before anything is
// written.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jobs/copy_context.h"
#include "jobs/job_item.h"
#include "platform/io_error.h"
#include "remote/object_storage_lookup.h"
#include "remote/rclone_remote_lookup.h"

namespace tandemix {

// What a route answers for one item (the object-storage route: for the whole job).
struct RouteResult {
  enum class Kind { Done, DoneWithSkips, Abandoned, Failed };
  Kind kind = Kind::Done;
  std::string error;  // Failed: the run's error text as the page shows it

  static RouteResult done() { return {Kind::Done, {}}; }
  static RouteResult done_with_skips() { return {Kind::DoneWithSkips, {}}; }
  static RouteResult abandoned() { return {Kind::Abandoned, {}}; }  // cancelled; not counted
  static RouteResult failed(std::string text) { return {Kind::Failed, std::move(text)}; }
};

// One item handed to a route.
struct RoutedItem {
  const JobItem& item;      // as the page sent it
  std::string source;       // expanded
  std::string destination;  // expanded
};

// One of the program's own SFTP drives.
struct SftpDrive {
  std::string mount_path;
  nlohmann::json spec;
  // False when the keyring holds no password for it (mounted without saving one): the direct
  // upload cannot log in, the sshfs mount is logged in already and takes the copy.
  bool password_saved = true;
};

template <class Drive>
using DriveLookup = std::function<std::optional<Drive>(const std::string& path)>;
template <class Drive>
using ItemRoute = std::function<RouteResult(const RoutedItem& item, const Drive& drive, CopyContext& context)>;

struct CopyRoutes {
  // Look-ups, asked in this order for every item; an unset one answers "not there".
  std::function<std::vector<WebDavMount>()> read_webdav_mounts;  // once per run
  DriveLookup<SftpDrive> find_sftp_mount;
  DriveLookup<remote::RemoteMountMatch> find_rclone_remote_mount;
  DriveLookup<remote::ObjectStorageMount> find_object_storage_mount;
  // Whether a login is kept for the WebDAV volume's server; without one (an anonymous share)
  // the volume is written through its mount. Unset: every volume has one.
  std::function<bool(const WebDavMount& volume, CopyContext& context)> webdav_login_stored;

  // Routes; an unset one is not available.
  ItemRoute<SftpDrive> sftp_upload;
  ItemRoute<remote::RemoteMountMatch> remote_download;  // source on a drive, destination on none
  ItemRoute<remote::RemoteMountMatch> remote_upload;    // destination on a drive, source on none
  ItemRoute<remote::RemoteMountMatch> remote_within;    // both on the same drive
  // A copy job whose items all lead into or all out of one object-storage drive.
  std::function<RouteResult(const CopyJob& job, const ObjectStorageTransferRequest& request,
                            CopyContext& context)>
      object_storage_job;
  // The file layer's branches for a destination on the context's WebDAV volume.
  std::function<Status(const std::string& src, const std::string& dst, CopyContext& context)> webdav_upload;
  std::function<Result<WebDavFolderOutcome>(const std::string& folder, CopyContext& context)> webdav_mkcol;
};

// The routes of the running program: every look-up, the WebDAV branches, the SFTP upload, the
// three rclone routes and the object-storage job set.
CopyRoutes program_copy_routes();

// "<source>: Kopieren von oder zu diesem Laufwerk ist nicht verfügbar".
std::string route_unavailable_text(const std::string& source);

}  // namespace tandemix
