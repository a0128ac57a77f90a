/*
 * Builds a ZIP archive in a temporary file and renames it to the target once it is complete.
 * zip_create checks the paths, opens the temporary file and hands its descriptor to pack_into,
 * where a Packer walks the sources and registers an entry for each folder and file. File contents
 * are read later, when zip_close pulls them through the lazy sources, so read errors surface
 * there. Errors travel upward as optional texts, with an empty optional meaning success, and
 * zip_create alone removes the temporary file.
 */
#include "browse/zip_pack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <zip.h>

#include "browse/delete_checks.h"
#include "platform/write_all.h"
#include "browse/zip_errors.h"
#include "browse/zip_progress.h"
#include "browse/zip_sources.h"
#include "browse/zip_temp.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/folder_reader.h"

namespace tandemix {
namespace {

// The limit is inclusive: 4294967295 bytes still pass, one more is refused.
constexpr std::uint64_t kLargestPlainEntry = 0xFFFFFFFFull;  // no ZIP64
constexpr zip_uint16_t kDosTime = 0;                          // 00:00:00
// DOS dates hold the years since 1980 from bit 9, the month from bit 5 and the day below: 0 + 32 +
// 1 = 33, or 0x21.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;    // 1980-01-01
constexpr zip_uint32_t kFileMode = 0100644;
constexpr zip_uint32_t kFolderMode = 040755;  // unzip applies it: 40644 would lock the owner out

// The end record of an archive without entries. libzip removes an archive that would be empty.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

// One packing run: the archive open on the temporary file, and the first failure met.
class Packer {
 public:
  // `own` is the archive's temporary file, left out when a source folder holds it.
  Packer(zip_t* archive, PackFailure& failure, const struct stat& own, ZipProgress& progress)
      : archive_(archive), failure_(failure), own_(own), progress_(progress) {}

  // Adds the source as its own entry, and a folder with everything below it.
  std::optional<std::string> add_source(const std::string& path, const std::string& entry_name) {
    // stat follows links, so a link named as a source packs what it points to; walk uses lstat and
    // leaves links out.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;  // missing: skipped
    if (S_ISDIR(st.st_mode)) {
      // The folder's own entry comes before its contents, so an empty folder is kept too.
      if (auto failed = add_folder(entry_name)) return failed;
      return walk(path, entry_name);
    }
    if (S_ISREG(st.st_mode)) return add_file(path, entry_name, static_cast<std::uint64_t>(st.st_size));
    return std::nullopt;  // another kind: skipped
  }

  std::size_t entries() const { return entries_; }

 private:
  // Depth first, in the order read_folder returns; the first failure ends the whole recursion.
  std::optional<std::string> walk(const std::string& folder, const std::string& prefix) {
    Result<std::vector<FolderEntry>> listed = read_folder(folder);
    if (!listed) return walk_error(folder, listed.error().code);
    std::optional<std::string> failed;
    for (const FolderEntry& entry : listed.value()) {
      if (progress_.cancelled()) {
        failed = std::string(kZipCancelledText);
        break;
      }
      const std::string& name = entry.name;
      const std::string path = join_path(folder, name);
      const std::string entry_name = prefix + "/" + std::string(name);
      struct stat st {};
      // Unlike a missing source, an entry that was listed but can't be examined fails the run.
      if (lstat(path.c_str(), &st) != 0) {
        failed = walk_error(path, errno);
      } else if (S_ISDIR(st.st_mode)) {
        failed = add_folder(entry_name);
        if (!failed) failed = walk(path, entry_name);
      } else if (S_ISREG(st.st_mode) && !(st.st_dev == own_.st_dev && st.st_ino == own_.st_ino)) {
        failed = add_file(path, entry_name, static_cast<std::uint64_t>(st.st_size));
      }  // links, pipes, sockets, devices and the archive being written are left out
      if (failed) break;
    }
    return failed;
  }

  static std::string walk_error(const std::string& path, int err) {
    return "IO error for operation on " + show_nul_bytes(path) + ": " + os_error_text(err);
  }

  std::optional<std::string> add_folder(const std::string& entry_name) {
    // zip_dir_add appends the slash, so "docs" becomes "docs/".
    const zip_int64_t index = zip_dir_add(archive_, entry_name.c_str(), name_encoding(entry_name));
    if (index < 0) return writer_error(entry_name);
    return finish_entry(index, kFolderMode, ZIP_CM_STORE);
  }

  std::optional<std::string> add_file(const std::string& path, const std::string& entry_name, std::uint64_t size) {
    if (size > kLargestPlainEntry) return std::string("Large file option has not been set");
    // No content is read here. The source keeps references to failure_ and progress_, which must
    // therefore outlive the archive.
    zip_source_t* source = lazy_file_source(archive_, path, size, failure_, progress_);
    if (!source) return zip_error_text(*zip_get_error(archive_));
    const zip_int64_t index = zip_file_add(archive_, entry_name.c_str(), source, name_encoding(entry_name));
    if (index < 0) {
      // libzip takes over the source only when zip_file_add succeeds; until then it must be freed
      // here.
      zip_source_free(source);
      return writer_error(entry_name);
    }
    // Counted after the add, so a refused file never enters the total.
    progress_.add_total(path);
    return finish_entry(index, kFileMode, ZIP_CM_DEFLATE);
  }

  std::optional<std::string> finish_entry(zip_int64_t index, zip_uint32_t mode, zip_int32_t method) {
    const auto i = static_cast<zip_uint64_t>(index);
    // The Unix mode sits in the upper 16 bits of the external attributes: 0100644 is 0x81A4,
    // stored as 0x81A40000.
    if (zip_file_set_external_attributes(archive_, i, 0, ZIP_OPSYS_UNIX, mode << 16) != 0 ||
        zip_file_set_dostime(archive_, i, kDosTime, kDosDate, 0) != 0 ||
        zip_set_file_compression(archive_, i, method, method == ZIP_CM_DEFLATE ? 6 : 0) != 0) {
      return zip_error_text(*zip_get_error(archive_));
    }
    ++entries_;
    return std::nullopt;
  }

  // A name that is UTF-8 is marked as such; any other keeps its bytes, unmarked.
  static zip_flags_t name_encoding(const std::string& name) {
    // lossy_text changes a name only where its bytes aren't UTF-8, so an unchanged name may carry
    // the mark; "d\xE9" changes and stays raw.
    return lossy_text(name) == name ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
  }

  std::string writer_error(const std::string& entry_name) const {
    const zip_error_t& error = *zip_get_error(archive_);
    // Two sources with the same last component collide here: a/x and b/x both become "x".
    if (error.zip_err == ZIP_ER_EXISTS) return "invalid Zip archive: Duplicate filename: " + show_nul_bytes(entry_name);
    return zip_error_text(error);
  }

  zip_t* archive_;
  PackFailure& failure_;
  // Device and inode identify the temporary file whatever path the walk reaches it by.
  struct stat own_;
  ZipProgress& progress_;
  std::size_t entries_ = 0;
};

// Writes the archive of the sources into the open temporary file.
std::optional<std::string> pack_into(int fd, const std::vector<std::string>& srcs, ZipProgress& progress) {
  // Shared by the sink and the file sources, and declared before the archive so that it is still
  // there when zip_close runs them.
  PackFailure failure;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* sink = archive_file_sink(fd, failure, &error);
  zip_t* archive = sink ? zip_open_from_source(sink, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
  if (!archive) {
    // A failed open leaves the sink with the caller.
    if (sink) zip_source_free(sink);
    // A text recorded by the sink says more than libzip's code, so it comes first.
    std::string text = failure.text.value_or(zip_error_text(error));
    zip_error_fini(&error);
    return text;
  }
  zip_error_fini(&error);
  struct stat own {};
  fstat(fd, &own);
  Packer packer(archive, failure, own, progress);
  for (const std::string& given : srcs) {
    if (progress.cancelled()) {
      // Discarding drops the registered entries without writing them; zip_create then unlinks the
      // file.
      zip_discard(archive);
      return std::string(kZipCancelledText);
    }
    const std::string path = expand_tilde(given);
    // A path such as "/" has no last component and so no entry name.
    const std::optional<PathSplit> split = split_last_component(path);
    if (!split) {
      zip_discard(archive);
      return "ungültiger Pfad: " + show_nul_bytes(given);
    }
    if (auto failed = packer.add_source(path, std::string(split->name))) {
      zip_discard(archive);
      return failed;
    }
  }
  // Reached with an empty source list, or when what exists is neither file nor folder, such as a
  // pipe.
  if (packer.entries() == 0) {
    zip_discard(archive);
    if (!write_all(fd, kEmptyArchive, sizeof kEmptyArchive)) return os_error_text(errno);
    return std::nullopt;
  }
  // The packing itself happens here: libzip reads, compresses and writes the entries. On failure
  // the archive stays open, so the text is taken from it first and then it is discarded.
  if (zip_close(archive) != 0) {
    // The file sources stop at their next chunk once the flag is set, which fails the close.
    std::string text = progress.cancelled() ? std::string(kZipCancelledText)
                                            : failure.text.value_or(zip_error_text(*zip_get_error(archive)));
    zip_discard(archive);
    return text;
  }
  return std::nullopt;
}

// A path with a NUL byte counts as missing, because stat would see only the part before it.
bool any_source_exists(const std::vector<std::string>& srcs) {
  for (const std::string& given : srcs) {
    struct stat st {};
    const std::string path = expand_tilde(given);
    if (!has_nul_byte(path) && stat(path.c_str(), &st) == 0) return true;
  }
  // An empty list passes and yields an empty archive. A false answer thus means there is a first
  // source, which zip_create relies on for srcs.front().
  return srcs.empty();
}

}  // namespace

std::optional<std::string> zip_create(const std::vector<std::string>& srcs, const std::string& given_dst) {
  ZipProgress unfollowed;
  return zip_create(srcs, given_dst, unfollowed);
}

std::optional<std::string> zip_create(const std::vector<std::string>& srcs, const std::string& given_dst,
                                      ZipProgress& progress) {
  const std::string dst = expand_tilde(given_dst);
  // An early answer before any work; a target that appears later is caught by the exclusive
  // rename. It also precedes the split, so "/" is reported as existing.
  if (exists_no_follow(dst)) return "Ziel existiert bereits: " + show_nul_bytes(dst);
  const std::optional<PathSplit> split = split_last_component(dst);
  if (!split) return "ungültiger Zielpfad: " + show_nul_bytes(dst);
  if (!any_source_exists(srcs)) return nothing_found_text(expand_tilde(srcs.front()));
  // The temporary file shares the target's folder, so the rename needn't cross file systems;
  // "out.zip" has no parent and uses ".".
  const std::string folder = split->parent.empty() ? std::string(".") : std::string(split->parent);
  int fd = -1;
  const Result<std::string> temp = create_zip_temp(folder, lossy_text(split->name), [&](const std::string& path) {
    // O_EXCL makes a taken name fail with EEXIST instead of opening that file. The descriptor
    // leaves the callback through `fd`.
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd < 0 ? errno : 0;
  });
  if (!temp) return temp.error().text();
  std::optional<std::string> failed = pack_into(fd, srcs, progress);
  // A delayed write error can surface at close, so it is checked before the rename, but it doesn't
  // hide an earlier failure.
  if (close(fd) != 0 && !failed) failed = os_error_text(errno);
  // The last point where a cancel counts: after the rename the archive stays.
  if (!failed && progress.cancelled()) failed = std::string(kZipCancelledText);
  if (!failed) {
    const Status moved = rename_no_replace(temp.value(), dst);
    if (!moved) failed = moved.error().text();
  }
  if (failed) unlink(temp.value().c_str());
  return failed;
}

}  // namespace tandemix
