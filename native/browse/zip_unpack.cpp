#include "browse/zip_unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include <zip.h>

#include "browse/make_folders.h"
#include "platform/free_space.h"
#include "platform/write_all.h"
#include "browse/zip_errors.h"
#include "browse/zip_progress.h"
#include "browse/zip_temp.h"
#include "core/error_text.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/path_text.h"

namespace tandemix {
namespace {

constexpr std::size_t kCopyBuffer = 256 * 1024;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Whether the entry's name may be written below the folder: not absolute, no ".." component.
// "." components are fine. (No entry ever becomes a link, so nothing below can lead outside.)
bool is_enclosed(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t pos = 0;
  while (pos <= name.size()) {
    std::size_t end = name.find('/', pos);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(pos, end - pos) == "..") return false;
    pos = end + 1;
  }
  return true;
}

// Copies one entry into a new file, never past the size its directory declares; stops at the
// next chunk once the run's flag is set.
std::optional<std::string> write_entry(zip_t* archive, zip_uint64_t index, std::uint64_t declared,
                                       const std::string& target, std::vector<char>& buffer,
                                       ZipProgress& progress) {
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return os_error_text(errno);
  std::optional<std::string> failed;
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
  if (!entry) failed = zip_error_text(*zip_get_error(archive));
  std::uint64_t written = 0;
  while (!failed) {
    if (progress.cancelled()) {
      failed = std::string(kZipCancelledText);
      break;
    }
    const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (n < 0) {
      failed = zip_error_text(*zip_file_get_error(entry.get()));
    } else if (n == 0) {
      break;
    } else if (written + static_cast<std::uint64_t>(n) > declared) {
      // The reader would go on to the stream's real end: a bomb that understates its size.
      failed = zip_error_text(ZIP_ER_INCONS, 0);
    } else if (!write_all(fd, buffer.data(), static_cast<std::size_t>(n))) {
      failed = os_error_text(errno);
    } else {
      written += static_cast<std::uint64_t>(n);
      progress.add_bytes(static_cast<std::uint64_t>(n));
    }
  }
  if (close(fd) != 0 && !failed) failed = os_error_text(errno);
  return failed;
}

bool names_folder(std::string_view name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

// Checks every entry before anything is written: a method the reader knows, no encryption, and
// the declared sizes' total within the limit. Gives that total in `total` and the number of
// entries that are not folders in `files`.
std::optional<std::string> check_entries(zip_t* archive, zip_uint64_t count, std::uint64_t& total,
                                         std::uint64_t& files) {
  for (zip_uint64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, i, ZIP_FL_ENC_RAW, &st) != 0) return zip_error_text(*zip_get_error(archive));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      return zip_error_text(ZIP_ER_NOPASSWD, 0);
    }
    if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
      return zip_error_text(ZIP_ER_COMPNOTSUPP, 0);
    }
    if (auto refused = add_declared_size(total, (st.valid & ZIP_STAT_SIZE) ? st.size : 0)) return refused;
    if (!(st.valid & ZIP_STAT_NAME) || !names_folder(st.name)) ++files;
  }
  return std::nullopt;
}

// Refuses a total that would leave less than the reserve free on the folder's volume. A volume
// that does not say how much is free is written to as before.
std::optional<std::string> check_free_space(const std::string& folder, std::uint64_t total) {
  const Result<std::uint64_t> free = free_bytes_for_user(folder);
  if (!free || total + kZipFreeSpaceReserve <= free.value()) return std::nullopt;
  constexpr std::uint64_t kMiB = 1ull << 20;
  const std::uint64_t needed_mib = (total + kZipFreeSpaceReserve + kMiB - 1) / kMiB;
  return key_text("err.zip.noSpace", {needed_mib, free.value() / kMiB});
}

// Unpacks every entry of the open archive into the folder.
std::optional<std::string> unpack_into(zip_t* archive, const std::string& folder, ZipProgress& progress) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return zip_error_text(*zip_get_error(archive));
  if (static_cast<std::uint64_t>(count) > kZipMaxEntries) {
    return "ZIP enthält zu viele Einträge (maximal " + std::to_string(kZipMaxEntries) + ")";
  }
  std::uint64_t total = 0, files = 0;
  if (auto refused = check_entries(archive, static_cast<zip_uint64_t>(count), total, files)) return refused;
  if (auto refused = check_free_space(folder, total)) return refused;
  progress.set_total(files);
  std::vector<char> buffer(kCopyBuffer);
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    if (progress.cancelled()) return std::string(kZipCancelledText);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, i, ZIP_FL_ENC_RAW, &st) != 0) return zip_error_text(*zip_get_error(archive));
    const std::uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // The name as stored: bytes that are not UTF-8 stay the file's bytes.
    const char* raw = zip_get_name(archive, i, ZIP_FL_ENC_RAW);
    if (!raw) return zip_error_text(*zip_get_error(archive));
    const std::string name = raw;
    const bool folder_entry = names_folder(name);
    if (!is_enclosed(name)) {
      if (!folder_entry) progress.end_file(false);
      continue;
    }
    const std::string target = join_path(folder, name);
    if (folder_entry) {
      if (const Status made = create_folders(target); !made) return made.error().text();
      continue;
    }
    const std::optional<PathSplit> split = split_last_component(target);
    if (!split) {
      progress.end_file(false);
      continue;
    }
    if (const Status made = create_folders(std::string(split->parent)); !made) return made.error().text();
    progress.start_file(name, declared);
    if (auto failed = write_entry(archive, i, declared, target, buffer, progress)) return failed;
    progress.end_file(true);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> add_declared_size(std::uint64_t& total, std::uint64_t size) {
  if (size > UINT64_MAX - total) return std::string("ZIP-Größe ist ungültig");
  total += size;
  if (total > kZipMaxUnpackedBytes) {
    return "ZIP entpackt mehr als " + std::to_string(kZipMaxUnpackedBytes >> 30) +
           " GiB und wurde aus Sicherheitsgründen abgebrochen";
  }
  return std::nullopt;
}

std::optional<std::string> zip_extract(const std::string& given_src, const std::string& given_dst) {
  ZipProgress unfollowed;
  return zip_extract(given_src, given_dst, unfollowed);
}

std::optional<std::string> zip_extract(const std::string& given_src, const std::string& given_dst,
                                       ZipProgress& progress) {
  const std::string src = expand_tilde(given_src), dst = expand_tilde(given_dst);
  if (has_nul_byte(src) || has_nul_byte(dst)) return nul_byte_error().text();
  if (exists_no_follow(dst)) return "Ziel existiert bereits: " + dst;
  const std::optional<PathSplit> split = split_last_component(dst);
  if (split && !split->parent.empty()) {
    if (const Status made = create_folders(std::string(split->parent)); !made) return made.error().text();
  }
  if (!split || split->parent.empty()) return "ungültiger Zielpfad: " + dst;
  const std::string parent(split->parent);
  const Result<std::string> temp = create_zip_temp(parent, lossy_text(split->name), [](const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
  });
  if (!temp) return temp.error().text();
  std::optional<std::string> failed;
  const int fd = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    failed = os_error_text(errno);
  } else {
    int code = 0;
    Archive archive(zip_fdopen(fd, 0, &code));  // takes the descriptor only when it succeeds
    if (!archive) {
      close(fd);
      failed = zip_error_text(code, 0);  // zip_fdopen keeps no system error
    } else {
      failed = unpack_into(archive.get(), temp.value(), progress);
    }
  }
  if (!failed && progress.cancelled()) failed = std::string(kZipCancelledText);
  if (!failed) {
    const Status moved = rename_no_replace(temp.value(), dst);
    if (!moved) failed = moved.error().text();
  }
  if (failed) remove_path(temp.value());
  return failed;
}

}  // namespace tandemix
