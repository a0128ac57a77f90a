/*
 * Copies a job's items between local paths and one object-storage drive by running rclone on the
 * objects themselves. For each item it finds the drive of the object side, builds the object's
 * path from the names below the mount, runs rclone and compares sizes. A download is written
 * beside its destination and moved into place once checked; one bound for a WebDAV volume goes
 * through a cache folder and the tree copy instead. The first error ends the job, while a
 * cancelled item ends without error or progress.
 */
#include "jobs/object_storage_copy.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <mutex>
#include <variant>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "drives/resolve_drive.h"
#include "jobs/copy_entry.h"
#include "jobs/copy_errors.h"
#include "jobs/file_copy.h"
#include "jobs/run_copy_job.h"
#include "platform/file_counter.h"
#include "platform/text.h"
#include "remote/drive_folders.h"
#include "remote/keychain.h"
#include "remote/object_storage_lookup.h"
#include "volumes/webdav_lookup.h"
#include "remote/object_storage_mount.h"
#include "remote/object_storage_ops.h"
#include "remote/object_storage_rclone.h"
#include "core/path_components.h"
#include "remote/rclone_env.h"

namespace tandemix {
namespace {

using remote::append_object_storage_copy_log;
using remote::ObjectStorageMount;

constexpr const char* kInvalidPath = "Ungültiger Objekt-Speicherpfad";
constexpr const char* kNotOurs = "err.remote.notOurs";
// Goes to the copy log only; the caller gets kNotOurs in its place.
constexpr const char* kOutsideMount = "rejected: S3 source or destination is outside the declared mount path";

IoError failure(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

// What became of one item besides success or an error: abandoned by a cancel.
struct Abandoned {};

// rclone 1.60 has no "--inplace" (it writes in place anyway); newer ones list it.
bool rclone_knows_inplace(const std::string& rclone) {
  // Asked once per process, and the first answer serves all later calls. If the help run fails,
  // the option counts as unknown and is left out.
  static std::once_flag once;
  static bool known = false;
  std::call_once(once, [&] {
    const auto help = run_child(remote::rclone_request(rclone, {"help", "flags"}, {}));
    known = help && help.value().out.find("--inplace") != std::string::npos;
  });
  return known;
}

// Signal number and exit code share one field, so the way the process ended decides the wording.
std::string stat_text(const ChildOutcome& outcome) {
  if (outcome.end == ChildEnd::Signaled) return "signal " + std::to_string(outcome.code);
  return "exit status: " + std::to_string(outcome.code);
}

// The names of the object side below its drive folder: "." dropped; "..", names that are not
// UTF-8 and anything else refused.
Result<std::vector<std::string>> names_below(const ObjectStorageMount& mount) {
  // Without this the count of components below would cut the path at the wrong place, since it
  // takes for granted that both paths begin alike.
  if (!path_starts_with(mount.path, mount.mount_path)) return failure(kInvalidPath);
  const auto all = path_components(mount.path);
  const auto base = path_components(mount.mount_path);
  std::vector<std::string> names;
  // With the mount "/m/drive" and the path "/m/drive/docs/./a.txt" this leaves "docs" and "a.txt".
  for (size_t i = base.size(); i < all.size(); ++i) {
    const std::string_view name = all[i];
    if (name == ".") continue;
    // A ".." would climb out of the drive once the names are joined to the container's path.
    if (name == ".." || name == "/" || !is_valid_utf8(name)) return failure(kInvalidPath);
    names.emplace_back(name);
  }
  return names;
}

IoError incomplete_error(uint64_t expected, uint64_t found) {
  return failure("Kopierziel ist unvollständig: erwartet " + std::to_string(expected) + " Byte, gefunden " +
                 std::to_string(found) + " Byte");
}

// The download half of verify_object_copy, with the object's status already asked.
Status verify_download(const std::optional<Result<std::optional<RemoteEntry>>>& object, const std::string& local_path) {
  // Three layers are opened in turn: no answer at all, a request that failed, and an answer that
  // no such object exists.
  if (!object) return failure("Objekt-Speicher-Quelle ist nicht verfügbar");
  if (!object->ok()) return object->error();
  if (!object->value()) return failure("Objekt-Speicher-Quelle wurde nicht gefunden");
  // A folder has no single size to compare, so it passes without a look at the local side.
  if (object->value()->is_dir) return ok_status();
  struct stat st {};
  if (::stat(local_path.c_str(), &st) != 0) {
    return failure("Kopierziel wurde nicht angelegt: " + IoError::from_errno(errno).text());
  }
  // An object of 1000 bytes with 400 on disk is reported as 1000 expected and 400 found.
  if (static_cast<uint64_t>(st.st_size) != object->value()->size) {
    return incomplete_error(object->value()->size, static_cast<uint64_t>(st.st_size));
  }
  return ok_status();
}

// Follows links, so a link to a folder counts as one; a path that cannot be read counts as none.
bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Takes a whole tree as well as a file. A failure is dropped, so that cleaning up does not hide
// the error being reported.
void remove_quietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// Moves a downloaded folder's entries into the destination one by one, so that a merge keeps the
// destination's other files; a file replaces a file, a folder merges into a folder.
Status place_folder(const std::string& from, const std::string& to) {
  if (!is_folder(to)) {
    // EEXIST is let through because something may have appeared since the look above; the second
    // look then decides whether it is a folder.
    if (::mkdir(to.c_str(), 0777) != 0 && errno != EEXIST) return IoError::from_errno(errno, to);
    if (!is_folder(to)) return IoError::from_errno(ENOTDIR, to);
  }
  DIR* dir = ::opendir(from.c_str());
  if (!dir) return IoError::from_errno(errno, from);
  // Names are collected before anything moves, as it is not defined what readdir still returns for
  // entries renamed away during the walk.
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // If "from" holds a.txt and sub/b.txt, an existing a.txt in "to" is replaced, b.txt joins what
  // "to/sub" already has, and other files there stay. The first failure ends the loop; entries
  // moved before it remain at the destination.
  for (const std::string& name : names) {
    const std::string src = join_path(from, name);
    const std::string dst = join_path(to, name);
    if (is_folder(src)) {
      if (Status placed = place_folder(src, dst); !placed) return placed;
    } else if (::rename(src.c_str(), dst.c_str()) != 0) {
      return IoError::from_errno(errno, dst);
    }
  }
  ::rmdir(from.c_str());
  return ok_status();
}

// Works by rename, which needs both paths on one file system; a temporary name in the
// destination's own folder meets that. A folder cannot simply be renamed, since the destination
// may already hold files to keep.
Status place_download(const std::string& temp, const std::string& destination) {
  if (is_folder(temp)) return place_folder(temp, destination);
  if (::rename(temp.c_str(), destination.c_str()) != 0) return IoError::from_errno(errno, destination);
  return ok_status();
}

// Step 5 for S3: the drive that the request's mount path stood for, registered again when its
// record is gone; answers the drive and the object side's new path.
Result<ObjectStorageMount> remap_s3(const ObjectStorageTransferRequest& request, const std::string& object_side) {
  const Result<std::string> root = remote::app_volumes_dir();
  if (!root) return root.error();
  const std::string mount_root = canonical_or_unchanged(root.value());
  const std::string declared = canonical_or_unchanged(request.mount_path);
  const std::string side = normalize_path(object_side);
  // Strictly below: the base itself does not count.
  const auto below = [](const std::string& path, const std::string& base) {
    return path_starts_with(path, base) && !path_equals(path, base);
  };
  // Only a mount inside the program's volumes folder may be mapped anew, and only for a path
  // within that mount. Anything else is refused before a drive is looked up or connected.
  if (!below(declared, mount_root) || !path_starts_with(side, declared)) {
    append_object_storage_copy_log(kOutsideMount);
    return failure(kNotOurs);
  }
  // The names below the declared mount, kept so that they can be put below another one:
  // "/v/old/a/b" under "/v/old" gives "a" and "b", and with the drive now at "/v/new" the path
  // becomes "/v/new/a/b".
  std::vector<std::string> rest;
  const auto all = path_components(side);
  for (size_t i = path_components(declared).size(); i < all.size(); ++i) {
    if (all[i] == ".." || all[i] == "/") {
      append_object_storage_copy_log(kOutsideMount);
      return failure(kNotOurs);
    }
    rest.emplace_back(all[i]);
  }
  std::optional<std::string> mount_path;
  {
    // The lock lasts for the look-up only, so connecting the profile further down does not run
    // under it.
    remote::MountRegistryLock registry = remote::lock_mount_registry();
    mount_path = find_registered_s3_mount(registry, "s3://" + request.profile.id);
  }
  // The drive may be registered at another path than the request names; it is connected anew only
  // if no registration is found.
  if (mount_path) {
    append_object_storage_copy_log("S3 copy path remapped to the active mount registration");
  } else {
    append_object_storage_copy_log("S3 mount registration missing; reconnecting S3 profile");
    const Result<std::string> secret = remote::load_object_storage_secret(request.profile.id);
    if (!secret) return secret.error();
    const Result<std::string> made = remote::mount_object_storage_profile(request.profile, secret.value());
    if (!made) return made.error();
    mount_path = made.value();
  }
  std::string path = *mount_path;
  for (const std::string& name : rest) path = join_path(path, name);
  // Resolved again so that descriptor, profile and paths are those of the drive as it is
  // registered now. This also catches a mount that was made but is not recognised.
  const drives::Drive drive = drives::resolve_drive(path);
  const ObjectStorageMount* found = drive.object_storage();
  if (!found) {
    append_object_storage_copy_log(kOutsideMount);
    return failure(kNotOurs);
  }
  append_object_storage_copy_log("S3 mount registration restored for direct copy");
  // Copied out, because the pointer leads into a local object that ends here.
  return *found;
}

// Runs the items of one job, all in the direction the request gives. It holds references to the
// request and the context, which must outlive it, and keeps the WebDAV mounts between items. Items
// are run one at a time, as each run leaves its route in a field that took_cache_route() reads.
class ObjectStorageJob {
 public:
  ObjectStorageJob(const ObjectStorageTransferRequest& request, CopyContext& context)
      : request_(request), context_(context), download_(request.source_is_object_storage) {}

  // One item: success, the item's error, or abandoned.
  std::variant<Status, Abandoned> run(const JobItem& item) {
    const std::string source = expand_tilde(item.src);
    const std::string destination = expand_tilde(item.dst);
    const std::string& object_side = download_ ? source : destination;
    const std::string& local_side = download_ ? destination : source;
    // A copy between two places on object storage would read the drive's empty folder.
    if (drives::resolve_drive(local_side).kind() == drives::DriveKind::ObjectStorage) {
      return Status(failure(source + ": Kopieren innerhalb von Objekt-Speicher ist nicht möglich"));
    }
    if (download_) {
      // Only downloads are looked up here, and before any step of the direct route: a WebDAV
      // volume is written by the tree copy, not by rclone and a rename.
      if (auto volume = volumes::find_webdav_mount(webdav_volumes(), destination)) {
        return cache_route(item, source, destination, *volume);
      }
    }
    append_object_storage_copy_log("start profile=" + request_.profile.id + " direction=" +
                                   (download_ ? "download" : "upload") + " source=" + source +
                                   " destination=" + destination);
    if (context_.cancel.is_cancelled()) {
      append_object_storage_copy_log("cancelled before rclone start");
      return Abandoned{};
    }
    const std::string expected = remote::protocol_text(request_.profile.protocol) + "://" + request_.profile.id;
    const drives::Drive object_drive = drives::resolve_drive(object_side);
    std::optional<ObjectStorageMount> found;
    if (const ObjectStorageMount* on_drive = object_drive.object_storage()) found = *on_drive;
    if (!found) {
      // A Swift drive is not connected anew, so its path must lie on an active drive already.
      if (request_.profile.protocol == remote::ObjectStorageProtocol::Swift) {
        append_object_storage_copy_log("rejected: source or destination is not an active object-storage path");
        return Status(failure(kNotOurs));
      }
      Result<ObjectStorageMount> remapped = remap_s3(request_, object_side);
      if (!remapped) return Status(remapped.error());
      found = std::move(remapped.value());
    }
    const ObjectStorageMount& mount = *found;
    // The path may lie on an active drive of another profile. Refusing it keeps the item from
    // being copied with a different account than the one asked for.
    if (mount.descriptor != expected) {
      append_object_storage_copy_log("rejected: requested profile does not match active descriptor " +
                                     mount.descriptor);
      return Status(failure(kNotOurs));
    }
    // From here on the registered drive's profile is used, not the request's, for the key, the
    // container and the number of transfers.
    if (auto invalid = validate_object_storage_profile(mount.profile)) return Status(failure(*invalid));
    const Result<std::vector<std::string>> names = names_below(mount);
    if (!names) return Status(names.error());
    // No names left means the item is the drive itself.
    if (names.value().empty()) {
      append_object_storage_copy_log("rejected: requested copy of the object-storage root");
      return Status(failure("Das Stammverzeichnis des Objekt-Speichers kann nicht kopiert werden"));
    }
    // Slashes at the end are cut first, as each name brings its own: "bucket/" with "docs" and
    // "a.txt" becomes "bucket/docs/a.txt".
    std::string object = remote::object_storage_container_root(mount.profile);
    while (!object.empty() && object.back() == '/') object.pop_back();
    for (const std::string& name : names.value()) object += "/" + name;

    const Result<std::string> secret = remote::load_object_storage_secret(mount.profile.id);
    if (!secret) return Status(secret.error());
    const Result<std::string> rclone = remote::find_rclone_binary();
    if (!rclone) return Status(rclone.error());
    append_object_storage_copy_log("rclone copyto from=" + (download_ ? object : source) +
                                   " to=" + (download_ ? destination : object));
    return transfer(mount, object, source, destination, secret.value(), rclone.value());
  }

 private:
  const std::vector<WebDavMount>& webdav_volumes() {
    // Read at the first download and kept for the job, so volumes mounted later are not noticed.
    // Without a reader in the routes the list is empty and downloads take the direct route.
    if (!webdav_) {
      webdav_ = context_.routes.read_webdav_mounts ? context_.routes.read_webdav_mounts()
                                                   : std::vector<WebDavMount>{};
    }
    return *webdav_;
  }

  // Steps 11 and 12: a download lands in a sibling of the destination first, so that a failed,
  // cancelled or short transfer never touches the user's file.
  std::variant<Status, Abandoned> transfer(const ObjectStorageMount& mount, const std::string& object,
                                           const std::string& source, const std::string& destination,
                                           const std::string& secret, const std::string& rclone) {
    // An upload reads the user's file in place; for a download this becomes the temporary sibling.
    std::string local = source;
    if (download_) {
      const auto split = split_last_component(destination);
      if (!split) return Status(failure(kInvalidPath));
      // The counter keeps temporary names apart when several copies go into the same folder.
      local = temp_sibling_name(std::string(split->parent), std::string(split->name), next_file_counter());
    }
    // "copyto" takes the target as the exact name to write, which is needed because the temporary
    // name differs from the object's. "--ignore-times" has the file sent even if size and time
    // already agree.
    std::vector<std::string> args = {"copyto",    download_ ? object : local,
                                     download_ ? local : object,
                                     "--checkers", "1", "--contimeout", "15s", "--timeout", "2m", "--retries", "3",
                                     "--low-level-retries", "2", "--ignore-times", "--transfers",
                                     std::to_string(mount.profile.parallel_transfers)};
    // Newer versions would otherwise write to a partial name of their own and rename it; the
    // temporary sibling already does that job.
    if (download_ && rclone_knows_inplace(rclone)) args.push_back("--inplace");
    // A download's check needs the object's size: asked while the bytes travel, not after.
    std::future<std::optional<Result<std::optional<RemoteEntry>>>> object_stat;
    if (download_) {
      // The thread gets its own copy of the path. A future from std::async waits in its
      // destructor, so the early returns below still wait for this request to end.
      object_stat = std::async(std::launch::async, [path = mount.path] { return remote::stat_object_storage_path(path); });
    }
    ChildRequest request = remote::object_storage_rclone_request(rclone, mount.profile, secret, std::move(args));
    // Points at the shared flag itself, which the context keeps alive for as long as the child
    // runs.
    request.cancel = context_.cancel.get();
    const Result<ChildOutcome> run = run_child(std::move(request));
    const auto drop_temp = [&] {
      // The check must stay: for an upload "local" is the user's source, and a failed or cancelled
      // upload would delete it.
      if (download_) remove_quietly(local);
    };
    if (!run) {
      append_object_storage_copy_log("could not start rclone: " + run.error().text());
      return Status(failure("Objekt-Speicher-Kopie konnte nicht gestartet werden"));
    }
    const ChildOutcome& outcome = run.value();
    // Asked before the success check, or a cancelled run would be reported as a failure of rclone.
    if (outcome.end == ChildEnd::Cancelled) {
      drop_temp();
      append_object_storage_copy_log("cancelled while rclone was running");
      return Abandoned{};
    }
    if (!outcome.succeeded()) {
      drop_temp();
      const std::string message = remote::object_storage_copy_failure_message(outcome.err, secret);
      append_object_storage_copy_log("rclone failed (" + stat_text(outcome) + "): " + message);
      return Status(failure(message));
    }
    append_object_storage_copy_log("rclone reported success; verifying destination");
    // A download is checked at its temporary name, and get() waits for the size if it has not come
    // yet. An upload's object can be asked for only now, after the transfer.
    Status verified = download_ ? verify_download(object_stat.get(), local)
                                : verify_object_copy(false, mount.path, local);
    // Runs only after a successful check, so a short download does not reach the destination. A
    // failed move is then handled like a failed check.
    if (verified && download_) verified = place_download(local, destination);
    if (!verified) {
      drop_temp();
      append_object_storage_copy_log("verification failed: " + verified.error().text());
      return verified;
    }
    append_object_storage_copy_log("copy completed and verified");
    return ok_status();
  }

  // A download into a WebDAV volume: into the transfer cache first, then by the tree copy.
  std::variant<Status, Abandoned> cache_route(const JobItem& item, const std::string& source,
                                              const std::string& destination, const WebDavMount& volume) {
    context_.webdav_target = volume;
    // The context is shared by all items, so the target must be reset on every way out; otherwise
    // the next item would still be treated as bound for this volume.
    struct ClearTarget {
      CopyContext& context;
      ~ClearTarget() { context.webdav_target.reset(); }
    } clear{context_};
    const drives::Drive source_drive = drives::resolve_drive(source);
    const ObjectStorageMount* mount = source_drive.object_storage();
    // Unlike the direct route, this one does not connect a missing drive again; the source must be
    // active.
    if (!mount) return Status(failure("Objekt-Speicherquelle ist nicht aktiv"));
    const auto kind = remote::object_storage_entry_stat(source);
    if (!kind) return Status(failure("Objekt-Speicherpfad ist nicht aktiv"));
    if (!kind->ok()) return Status(kind->error());
    // Selects the rclone command below: "copy" fills the entry as a folder, "copyto" writes it as
    // one file.
    const bool folder = kind->value();
    const Result<std::string> secret = remote::load_object_storage_secret(mount->profile.id);
    if (!secret) return Status(secret.error());
    const Result<std::string> object = remote::object_storage_rclone_path(*mount);
    if (!object) return Status(object.error());
    const Result<std::string> remote_dir = remote::app_remote_dir();
    if (!remote_dir) return Status(remote_dir.error());
    const std::string cache = join_path(remote_dir.value(), "object-transfer-cache");
    std::error_code made;
    std::filesystem::create_directories(cache, made);
    // A folder that already exists is no error. The second test catches a path that is not usable
    // as a folder.
    if (made || !is_folder(cache)) {
      return Status(failure("Objekt-Speicher-Zwischenspeicher konnte nicht erstellt werden"));
    }
    // Process id and counter, as in "4711-3", keep entries apart between running programs and
    // between items.
    const std::string entry =
        join_path(cache, std::to_string(::getpid()) + "-" + std::to_string(next_file_counter()));
    const Result<ChildOutcome> run = remote::run_object_storage_rclone(
        mount->profile, secret.value(),
        {folder ? "copy" : "copyto", "--transfers", std::to_string(mount->profile.parallel_transfers), "--checkers",
         "1", "--contimeout", "15s", "--timeout", "2m", "--retries", "3", object.value(), entry});
    if (!run) return Status(run.error());
    if (!run.value().succeeded()) {
      remove_transfer_cache_entry(entry);
      return Status(failure(remote::object_storage_failure_message(run.value().err, secret.value())));
    }
    struct stat st {};
    // Success from rclone is not enough: the entry must exist and be a file or a folder just as
    // the source is.
    if (::stat(entry.c_str(), &st) != 0 || S_ISDIR(st.st_mode) != folder) {
      remove_transfer_cache_entry(entry);
      return Status(failure("Objekt-Speicher-Zwischenkopie konnte nicht bestätigt werden"));
    }
    const CopyOutcome copied = copy_entry(entry, destination, item.overwrite, context_);
    // Removed before the result is looked at, so the cached copy goes after success, error and
    // cancel alike.
    remove_transfer_cache_entry(entry);
    if (!copied) {
      // The tree copy reports a cancel as an error; it is turned back here so that the job does
      // not fail with it.
      if (is_cancellation(copied.error())) return Abandoned{};
      return Status(failure(source + ": " + copied.error().text()));
    }
    cached_ = true;
    return ok_status();
  }

 public:
  // Tells whether the last run went through the cache and clears the answer, so that it does not
  // carry over to the next item.
  bool took_cache_route() {
    const bool cached = cached_;
    cached_ = false;
    return cached;
  }

 private:
  const ObjectStorageTransferRequest& request_;
  CopyContext& context_;
  const bool download_;
  std::optional<std::vector<WebDavMount>> webdav_;
  bool cached_ = false;
};

}  // namespace

// Works through the items in order and stops at the first error, whose text becomes the job's. A
// cancelled job still answers done(); the caller learns of the cancel from the flag.
RouteResult run_object_storage_job(const CopyJob& job, const ObjectStorageTransferRequest& request,
                                   CopyContext& context) {
  ObjectStorageJob runner(request, context);
  for (const JobItem& item : job.items) {
    if (context.cancel.is_cancelled()) break;
    auto result = runner.run(item);
    const bool cached = runner.took_cache_route();
    // Back to the top of the loop, where the cancel check then ends the job.
    if (std::holds_alternative<Abandoned>(result)) continue;
    const Status& status = std::get<Status>(result);
    if (!status) {
      append_object_storage_copy_log("job failed after direct transfer request: " + status.error().text());
      return RouteResult::failed(status.error().text());
    }
    // The item was finished, but a cancel came in meanwhile: it stays in place and is not counted
    // or reported.
    if (context.cancel.is_cancelled()) continue;
    ++context.done;
    // Files from the cache route went through copy_entry with this same context, so they are not
    // counted again here.
    if (!cached) ++context.files_done;
    report_item_progress(context, item.src);
  }
  append_object_storage_copy_log("run_job completed direct object-storage copy");
  return RouteResult::done();
}

// Takes the lock as an argument, so the caller must hold the registry while this reads its
// records. The first S3 record with the descriptor wins, and its path is answered in canonical
// form.
std::optional<std::string> find_registered_s3_mount(remote::MountRegistryLock& registry,
                                                    const std::string& descriptor) {
  for (const remote::MountRecord& r : registry.records()) {
    if (r.object_storage && r.object_storage->protocol == remote::ObjectStorageProtocol::S3 &&
        r.descriptor == descriptor) {
      return canonical_or_unchanged(r.mount_path);
    }
  }
  return std::nullopt;
}

Status verify_object_copy(bool download, const std::string& object_path, const std::string& local_path) {
  struct stat st {};
  // Asks for the object's status and waits for it; transfer() uses its own request instead, made
  // during the download.
  if (download) return verify_download(remote::stat_object_storage_path(object_path), local_path);
  // A source that is a folder, or can no longer be read, has no size to compare and passes.
  if (::stat(local_path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return ok_status();
  const auto object = remote::stat_object_storage_path(object_path);
  if (!object) return failure("Objekt-Speicher-Ziel ist nicht verfügbar");
  if (!object->ok()) return object->error();
  if (!object->value()) return failure("Kopierziel wurde nicht im Objekt-Speicher angelegt");
  const uint64_t found = object->value()->is_dir ? 0 : object->value()->size;
  // The folder test is needed beside the size: a folder counts as 0 bytes and would otherwise pass
  // as the copy of an empty file.
  if (object->value()->is_dir || found != static_cast<uint64_t>(st.st_size)) {
    return incomplete_error(static_cast<uint64_t>(st.st_size), found);
  }
  return ok_status();
}

void remove_transfer_cache_entry(const std::string& path) {
  const Result<std::string> dir = remote::app_remote_dir();
  if (!dir) return;
  const std::string cache = join_path(dir.value(), "object-transfer-cache");
  // The removal takes whole trees, so only paths strictly below the cache folder are accepted; the
  // cache folder itself and anything outside it are left alone.
  if (!path_starts_with(path, cache) || path_equals(path, cache)) return;
  remove_quietly(path);
}

}  // namespace tandemix
