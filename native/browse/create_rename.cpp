/*
 * Creates folders and files and renames items, either through system calls or, when the path lies
 * in an object-storage drive, through the storage's own operations. Each public function expands
 * the tilde first and resolves the drive to choose the way. None means success, and a text is the
 * error for the page. An existing target is refused, not overwritten.
 */
#include "browse/create_rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/error_text.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "drives/resolve_drive.h"
#include "remote/object_storage_lookup.h"
#include "remote/object_storage_ops.h"
#include "core/path_components.h"

namespace tandemix {
namespace {

std::string exists_refusal(const std::string& path) { return key_text(kKeyExists, {path}); }

// Creation inside an object-storage drive: "mkdir" or "touch" through the storage.
std::optional<std::string> create_on_object_storage(const std::string& path, const Result<bool>& exists,
                                                    const char* operation) {
  // A failed lookup is an error of its own: treating it as "not there" could write over an
  // existing item.
  if (!exists) return exists.error().text();
  if (exists.value()) return exists_refusal(path);
  // Looked up again: the drive may have been disconnected while its listing was read.
  const drives::Drive drive = drives::resolve_drive(path);
  const remote::ObjectStorageMount* mount = drive.object_storage();
  if (!mount) return std::string("Objekt-Speicher-Laufwerk ist nicht mehr verbunden");
  const Status done = remote::run_object_storage_op(*mount, operation);
  if (!done) return done.error().text();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> create_dir(const std::string& given) {
  const std::string path = expand_tilde(given);
  const drives::Drive drive = drives::resolve_drive(path);
  if (const auto* mount = drive.object_storage()) {
    // A value means failure here, so the directory time is recorded only after the storage has
    // made the folder.
    if (auto failed = create_on_object_storage(path, remote::object_storage_path_exists(*mount), "mkdir")) {
      return failed;
    }
    remote::record_object_directory_time(path);
    return std::nullopt;
  }
  // The system calls below take C strings, which would end at the NUL and act on a shorter path.
  if (has_nul_byte(path)) return path_error_text(path, nul_byte_error());
  if (exists_no_follow(path)) return exists_refusal(path);
  // Something may appear between the check and this call; mkdir then fails by itself and the
  // system's text is returned.
  if (mkdir(path.c_str(), 0777) != 0) return path_error_text(path, os_error_text(errno));
  return std::nullopt;
}

std::optional<std::string> create_file(const std::string& given) {
  const std::string path = expand_tilde(given);
  const drives::Drive drive = drives::resolve_drive(path);
  if (const auto* mount = drive.object_storage()) {
    return create_on_object_storage(path, remote::object_storage_path_exists(*mount), "touch");
  }
  if (has_nul_byte(path)) return path_error_text(path, nul_byte_error());
  if (exists_no_follow(path)) return exists_refusal(path);
  // O_EXCL makes the open fail if the name has been taken since the check, so an existing file is
  // neither opened nor emptied.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return path_error_text(path, os_error_text(errno));
  close(fd);
  return std::nullopt;
}

std::optional<std::string> rename_path(const std::string& given_old, const std::string& given_new) {
  const std::string old_path = expand_tilde(given_old), new_path = expand_tilde(given_new);
  // Comes before any lookup: renaming an item to its own path succeeds and does nothing, where the
  // checks below would report the target as existing.
  if (path_equals(old_path, new_path)) return std::nullopt;
  const drives::Drive source_drive = drives::resolve_drive(old_path);
  const auto* source_mount = source_drive.object_storage();
  if (!source_mount) {
    // Refusing an existing target is left to the rename itself, so there is no separate check that
    // could be out of date by then.
    const Status renamed = rename_no_replace(old_path, new_path);
    if (renamed) return std::nullopt;
    if (renamed.error().kind == IoErrorKind::AlreadyExists) return exists_refusal(new_path);
    return renamed.error().text();
  }
  const Result<bool> source = remote::object_storage_path_exists(*source_mount);
  if (!source) return source.error().text();
  if (!source.value()) return show_nul_bytes(old_path) + ": Quelle nicht gefunden";
  const drives::Drive target_drive = drives::resolve_drive(new_path);
  // The target is checked only if it lies in an object-storage drive; for other targets the rename
  // call below gives no status and the fixed text is returned.
  if (const auto* target_mount = target_drive.object_storage()) {
    const Result<bool> target = remote::object_storage_path_exists(*target_mount);
    if (!target) return target.error().text();
    if (target.value()) return exists_refusal(new_path);
  }
  const std::optional<Status> moved = remote::rename_in_object_storage(old_path, new_path);
  // A target outside every object-storage drive: the page never asks for it, and nothing moves.
  if (!moved) return std::string("Objekt-Speicher kann nur innerhalb desselben Laufwerks umbenannt werden");
  // Two levels: the optional tells whether the rename applied at all, the status inside it whether
  // it worked.
  if (!*moved) return moved->error().text();
  return std::nullopt;
}

}  // namespace tandemix
