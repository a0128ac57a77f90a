/*
 * Turns a compressed image into a raw copy by running dmg2img, and keeps a small record file
 * beside each copy that holds the path of its image. The trailer check works on an open file and
 * tells whether unpacking is needed; afterwards the record leads from a copy back to its image.
 * Nothing is kept in memory: the two files in the Images folder are the only link between image
 * and copy, so the link outlasts the process.
 */
#include "volumes/dmg_unpack.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/app_dirs.h"
#include "platform/child_process.h"
#include "platform/text.h"

namespace tandemix::volumes {
namespace {

constexpr std::string_view kRecordSuffix = ".source";

IoError own_error(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

std::string parent_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

// <data folder>/Images: the copies can be as large as the image's disk, too large for /tmp.
std::optional<std::string> copies_folder_path() {
  const std::optional<std::string> data = app_support_dir(user_home_dir());
  if (!data) return std::nullopt;
  return join_path(*data, "Images");
}

Result<std::string> make_copies_folder() {
  const std::optional<std::string> folder = copies_folder_path();
  if (!folder) return own_error("Kein Ordner für entpackte Disk-Images");
  std::error_code failed;
  std::filesystem::create_directories(*folder, failed);
  if (failed) return IoError::from_errno(failed.value(), *folder);
  return *folder;
}

// Compares text and looks at the direct parent only: `<folder>/a.img` passes, `<folder>/sub/a.img`
// does not. A name without a slash is ruled out first, because parent_of would answer the whole
// name for it.
bool in_copies_folder(const std::string& copy) {
  const std::optional<std::string> folder = copies_folder_path();
  return folder && copy.find('/') != std::string::npos && parent_of(copy) == *folder;
}

}  // namespace

bool is_compressed_image(int fd) {
  struct stat st{};
  // A shorter file would give pread a negative offset. With 66048 bytes the trailer is read at
  // 65536.
  if (fstat(fd, &st) != 0 || st.st_size < 512) return false;
  char magic[4];
  return pread(fd, magic, sizeof magic, st.st_size - 512) == sizeof magic && std::string_view(magic, 4) == "koly";
}

Result<std::string> unpack_image(const std::string& image) {
  const Result<std::string> folder = make_copies_folder();
  if (!folder) return folder.error();
  std::string copy = join_path(folder.value(), "image-XXXXXX.img");
  // Creates the file at once, which reserves the name for dmg2img to write to; 4 is the length of
  // ".img", the part after the replaced X's.
  const int fd = mkstemps(copy.data(), 4);
  if (fd < 0) return IoError::from_errno(errno, folder.value());
  close(fd);
  const auto discard = [&] { unlink(copy.c_str()); };
  Result<ChildRequest> request = request_for(Program::Dmg2img, {"-s", "-i", image, "-o", copy});
  if (!request) {
    discard();
    return own_error("dmg2img: " + request.error().text());
  }
  Result<ChildOutcome> outcome = run_child(std::move(request.value()));
  if (!outcome) {
    discard();
    return own_error("dmg2img: " + outcome.error().text());
  }
  struct stat st{};
  // Success of the tool is not enough: the file made by mkstemps is empty until something is
  // written, so a size of zero counts as a refusal too.
  if (!outcome.value().succeeded() || stat(copy.c_str(), &st) != 0 || st.st_size == 0) {
    discard();
    const std::string said = lossy_utf8(outcome.value().err.empty() ? outcome.value().out : outcome.value().err);
    return own_error("Die Datei ist kein lesbares Disk-Image: " + std::string(trim_white_space(said)));
  }
  std::ofstream record(copy + std::string(kRecordSuffix), std::ios::binary | std::ios::trunc);
  record << image;
  // The flush brings a write error out here, while the copy can still be discarded; without its
  // record it could not be traced to its image.
  if (!record.flush()) {
    discard();
    unlink((copy + std::string(kRecordSuffix)).c_str());
    return own_error("Kein Ordner für entpackte Disk-Images");
  }
  return copy;
}

std::optional<std::string> unpacked_from(const std::string& copy) {
  if (!in_copies_folder(copy)) return std::nullopt;
  std::ifstream record(copy + std::string(kRecordSuffix), std::ios::binary);
  if (!record) return std::nullopt;
  std::ostringstream text;
  text << record.rdbuf();
  return text.str();
}

void remove_unpacked(const std::string& copy) {
  if (!in_copies_folder(copy)) return;
  unlink(copy.c_str());
  unlink((copy + std::string(kRecordSuffix)).c_str());
}

}  // namespace tandemix::volumes
