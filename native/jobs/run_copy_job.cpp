/*
 * Runs a copy or move job item by item and stops at the first failure. A copy job that belongs to
 * one object-storage drive goes to that handler as a whole; otherwise run_item rules out
 * impossible targets and picks a route by the drives on either side, with the local copy as the
 * last choice. Every path answers with a RouteResult, and a move deletes its source only through
 * finish_move, after the copy succeeded. The context is shared by all items and carries the
 * counters, the current WebDAV target and the list of files still to be synced.
 */
#include "jobs/run_copy_job.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <vector>

#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "jobs/compare_paths.h"
#include "jobs/copy_entry.h"
#include "jobs/copy_errors.h"
#include "jobs/copy_routes.h"
#include "jobs/durable_writes.h"
#include "jobs/file_folders.h"
#include "core/path_components.h"
#include "volumes/webdav_lookup.h"

namespace tandemix {

namespace {

// A lookup that is not set counts as "no such drive", so a CopyRoutes without any entries sends
// every item to the local copy.
template <class Drive>
std::optional<Drive> look_up(const DriveLookup<Drive>& lookup, const std::string& path) {
  if (!lookup) return std::nullopt;
  return lookup(path);
}

// Resolves links and dots with realpath, which needs the path to exist; otherwise the answer is
// empty. An empty path means the current folder. realpath allocates the buffer because it gets a
// null pointer, so it is freed here after the copy into a string.
std::optional<std::string> canonical(const std::string& path) {
  char* resolved = realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  free(resolved);
  return out;
}

// True when the destination names the source's own entry: the same name in the same folder.
bool is_own_entry(const std::string& source, const std::string& destination) {
  const auto s = split_last_component(source);
  const auto d = split_last_component(destination);
  // The last name is compared as text and never resolved, so a link and the file it points to
  // remain two entries. "/a/f" and "/a/./f" are the same entry, because only their parents go
  // through canonical.
  if (!s || !d || s->name != d->name) return false;
  const auto source_parent = canonical(std::string(s->parent));
  // The first operand matters: two parents that cannot be resolved are both empty and would
  // otherwise compare equal.
  return source_parent && source_parent == canonical(std::string(d->parent));
}

// What a routed item's answer means for the run.
RouteResult end_of_route(const RouteResult& result, JobKind kind, const std::string& source) {
  // For a copy, entries left out are no error and the item counts as done. For a move they matter,
  // since deleting the source would lose them.
  if (kind != JobKind::Move) {
    return result.kind == RouteResult::Kind::DoneWithSkips ? RouteResult::done() : result;
  }
  if (result.kind != RouteResult::Kind::Done && result.kind != RouteResult::Kind::DoneWithSkips) {
    return result;
  }
  // Reached only after a successful transfer. The flag says that entries were skipped, in which
  // case the source must stay and the move ends with an error.
  if (auto error = finish_move(source, result.kind == RouteResult::Kind::DoneWithSkips)) {
    return RouteResult::failed(*error);
  }
  return RouteResult::done();
}

template <class Drive>
RouteResult take_route(const ItemRoute<Drive>& route, const RoutedItem& item, const Drive& drive,
                       JobKind kind, CopyContext& context) {
  // The drive was recognised but nothing can serve it. The item fails here and does not fall back
  // to writing through the mounted folder.
  if (!route) return RouteResult::failed(route_unavailable_text(item.source));
  return end_of_route(route(item, drive, context), kind, item.source);
}

// The copy of a move that could not rename: on the medium, the files folder by folder and the
// item's own name in its parent, before the source goes. A copy needs no sync: renaming each
// complete file into place already keeps a crash of the program from leaving half of one.
CopyOutcome copy_moved_item(const std::string& source, const std::string& destination, bool overwrite,
                            CopyContext& context) {
  if (context.on_webdav()) return copy_entry(source, destination, overwrite, context);
  // Present only while copy_entry runs. It is taken out and reset before the outcome is looked at,
  // so a failed item leaves no list behind for the next one.
  context.unsynced_files.emplace();
  CopyOutcome outcome = copy_entry(source, destination, overwrite, context);
  std::vector<std::string> files = std::move(*context.unsynced_files);
  context.unsynced_files.reset();
  if (!outcome.ok()) return outcome;
  const auto split = split_last_component(destination);
  // A destination without a parent part lies in the current folder, hence ".". A failed sync is
  // returned as an error, which keeps local_item from deleting the source.
  Status synced = sync_files_then_folder(files, split && !split->parent.empty() ? std::string(split->parent) : ".");
  if (!synced.ok()) return synced.error();
  return outcome;
}

RouteResult local_item(const RoutedItem& item, JobKind kind, CopyContext& context) {
  const std::string& source = item.source;
  const std::string& destination = item.destination;
  CopyOutcome outcome = false;
  if (kind == JobKind::Move) {
    // Renaming is tried only when nothing is at the destination. An existing file or folder goes
    // to the copy below, which can merge folders and obeys the overwrite flag.
    if (!exists_no_follow(destination)) {
      if (const auto split = split_last_component(destination); split && !split->parent.empty()) {
        create_folder_with_ancestors(std::string(split->parent));  // the copy below reports it
      }
      // Whatever keeps the rename from working (another file system above all), the copy follows.
      if (rename_no_replace(source, destination).ok()) return RouteResult::done();
    }
    outcome = copy_moved_item(source, destination, item.item.overwrite, context);
    if (outcome.ok()) {
      // The outcome's value tells whether entries were left out; finish_move needs it to decide
      // between deleting the source and keeping it.
      if (auto error = finish_move(source, outcome.value())) return RouteResult::failed(*error);
      return RouteResult::done();
    }
  } else {
    outcome = copy_entry(source, destination, item.item.overwrite, context);
    if (outcome.ok()) return RouteResult::done();
  }
  const IoError& error = outcome.error();
  // A cancelled item is neither done nor failed: it adds nothing to the counter and gives the run
  // no error text.
  if (is_cancellation(error)) return RouteResult::abandoned();
  std::string path = source;
  struct stat st {};
  // "Not found" does not say which side was missing. If the source is still there, the destination
  // is named: copying a link to "/missing/l" reports "/missing/l". lstat does not follow links, so
  // a dangling source link counts as present.
  if (error.kind == IoErrorKind::NotFound && lstat(source.c_str(), &st) == 0) path = destination;
  return RouteResult::failed(path + ": " + error.text());
}

RouteResult run_item(const JobItem& item, JobKind kind, const std::vector<WebDavMount>& webdav,
                     CopyContext& context) {
  const CopyRoutes& routes = context.routes;
  RoutedItem routed{item, expand_tilde(item.src), expand_tilde(item.dst)};
  const std::string& source = routed.source;
  const std::string& destination = routed.destination;
  // Set anew for each item, so the target of the item before does not carry over.
  context.webdav_target = volumes::find_webdav_mount(webdav, destination);
  // An anonymous share: the mount itself reaches the server without a login, the server route
  // could not.
  if (context.webdav_target && routes.webdav_login_stored && !routes.webdav_login_stored(*context.webdav_target, context)) {
    context.webdav_target.reset();
  }

  const Result<bool> inside = target_inside_source(source, destination);
  if (!inside.ok()) {
    return RouteResult::failed(source + ": Zielpfad prüfen fehlgeschlagen: " + inside.error().text());
  }
  // A target equal to the source has to pass this check, since the next one answers it as done.
  if (inside.value()) {
    return RouteResult::failed(source + ": Ziel " + destination + " liegt innerhalb der Quelle");
  }
  // Onto itself: copying would read what it is replacing, and a move would then delete it.
  if (is_own_entry(source, destination)) return RouteResult::done();

  // Object storage never sees what is written into its drive's folder.
  if (look_up(routes.find_object_storage_mount, source) ||
      look_up(routes.find_object_storage_mount, destination)) {
    return RouteResult::failed(
        kind == JobKind::Move
            ? source + ": Verschieben von oder auf Objekt-Speicher ist nicht möglich"
            : source + ": Objekt-Speicher und andere Orte können nicht in einem Auftrag kopiert werden");
  }
  // Without a saved password the upload could not log in, so the item goes on and is written
  // through the mounted folder.
  if (const auto drive = look_up(routes.find_sftp_mount, destination); drive && drive->password_saved) {
    return take_route(routes.sftp_upload, routed, *drive, kind, context);
  }
  const auto from = look_up(routes.find_rclone_remote_mount, source);
  const auto to = look_up(routes.find_rclone_remote_mount, destination);
  // With exactly one side on a drive the direction decides the handler, and with both on the same
  // drive the copy stays within it. Two different drives match none of the three cases and go on
  // to the local copy, which uses both mounts.
  if (from && !to) return take_route(routes.remote_download, routed, *from, kind, context);
  if (to && !from) return take_route(routes.remote_upload, routed, *to, kind, context);
  if (from && to && path_equals(from->mount_path, to->mount_path)) {
    return take_route(routes.remote_within, routed, *to, kind, context);
  }
  // Both handlers are required before anything is written, so that a tree cannot fail halfway
  // because only one of them is there.
  if (context.webdav_target && (!routes.webdav_upload || !routes.webdav_mkcol)) {
    return RouteResult::failed(route_unavailable_text(source));
  }
  return local_item(routed, kind, context);
}

// Each item's answer: its drive, mount path and direction when exactly one side is on one.
std::optional<ObjectStorageTransferRequest> object_storage_side_of_item(const JobItem& item, const CopyRoutes& routes) {
  const auto source = look_up(routes.find_object_storage_mount, expand_tilde(item.src));
  const auto destination = look_up(routes.find_object_storage_mount, expand_tilde(item.dst));
  // Equal answers mean that both sides or neither are on object storage, and then there is no
  // single direction.
  if (source.has_value() == destination.has_value()) return std::nullopt;
  const remote::ObjectStorageMount& drive = source ? *source : *destination;
  return ObjectStorageTransferRequest{drive.profile, drive.mount_path, source.has_value()};
}

}  // namespace

std::optional<ObjectStorageTransferRequest> object_storage_request_of(const CopyJob& job,
                                                                     const CopyRoutes& routes) {
  std::optional<ObjectStorageTransferRequest> derived;
  for (const JobItem& item : job.items) {
    const auto side = object_storage_side_of_item(item, routes);
    // The first item sets the drive and direction, and each later one has to agree. Two uploads
    // followed by a purely local item give no derived request, and the one sent with the job is
    // used instead. An empty item list ends the same way.
    if (!side || (derived && (side->profile.id != derived->profile.id ||
                              !path_equals(side->mount_path, derived->mount_path) ||
                              side->source_is_object_storage != derived->source_is_object_storage))) {
      derived.reset();
      break;
    }
    if (!derived) derived = side;
  }
  if (derived) return derived;
  return job.object_storage;
}

std::vector<std::string> destination_roots(const CopyJob& job) {
  std::vector<std::string> roots;
  roots.reserve(job.items.size());
  for (const JobItem& item : job.items) roots.push_back(expand_tilde(item.dst));
  return roots;
}

std::optional<std::string> run_copy_job(const CopyJob& job, const CancelFlag& cancel,
                                        const ProgressSink& sink, const CopyRoutes& routes,
                                        CopyClock now) {
  // Read once per run; all items are matched against this one list.
  const std::vector<WebDavMount> webdav =
      routes.read_webdav_mounts ? routes.read_webdav_mounts() : std::vector<WebDavMount>{};
  CopyContext context(job.job_id, cancel, sink, job.items.size(), routes, std::move(now));
  // Sent before any work, so even an empty job produces one event, with zero done and no current
  // name.
  report_item_progress(context, "");

  if (job.kind == JobKind::Copy) {
    if (const auto request = object_storage_request_of(job, routes)) {
      // A request can come with the job although it has no items. Returning here also keeps
      // front() below from being called on an empty list.
      if (job.items.empty()) return std::nullopt;
      if (!routes.object_storage_job) return route_unavailable_text(expand_tilde(job.items.front().src));
      const RouteResult result = routes.object_storage_job(job, *request, context);
      if (result.kind == RouteResult::Kind::Failed) return result.error;
      return std::nullopt;
    }
  }

  for (const JobItem& item : job.items) {
    if (cancel.is_cancelled()) return std::nullopt;
    const RouteResult result = run_item(item, job.kind, webdav, context);
    if (result.kind == RouteResult::Kind::Failed) return result.error;
    // Not counted and without an item event. If the cancel flag is set, the check at the top of
    // the loop then ends the run.
    if (result.kind == RouteResult::Kind::Abandoned) continue;
    ++context.done;
    // Names the source as it was sent, with "~" unexpanded, so the receiver can match it to its
    // own list.
    report_item_progress(context, item.src);
  }
  return std::nullopt;
}

}  // namespace tandemix
