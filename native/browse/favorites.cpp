#include "browse/favorites.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "browse/make_folders.h"
#include "platform/write_all.h"
#include "browse/zip_temp.h"
#include "core/command_args.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "core/record_readers.h"
#include "platform/app_dirs.h"
#include "platform/json_read.h"
#include "platform/json_write.h"
#include "platform/text.h"
#include "platform/user_dirs.h"

namespace tandemix {
namespace {

constexpr std::string_view kFileName = "favorites.json";
constexpr std::string_view kDamagedSuffix = ".damaged";

// One descriptor, closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now; false with errno set when the close reports a failure.
  bool close_checked() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

Result<std::string> read_whole_file(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return IoError::from_errno(errno, path);
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return IoError::from_errno(errno, path);
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

IoError reader_error(std::string message) {
  return IoError::own(IoErrorKind::InvalidInput, std::move(message));
}

// What nlohmann's reader says about text ours refused; its messages name line and column.
std::string syntax_error_text(std::string_view text) {
  try {
    const nlohmann::json parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return error.what();
  }
  return "favorites.json: JSON nesting too deep or a number out of range";
}

// The list in a file's text, checked as the command bridge checks the page's list.
Result<std::vector<Favorite>> parse_favorites(std::string_view bytes) {
  if (lossy_utf8(bytes) != bytes) return IoError::from_errno(EILSEQ);
  const std::optional<nlohmann::json> value = read_json_text(bytes);
  if (!value) return reader_error(syntax_error_text(bytes));
  if (!value->is_array()) {
    return reader_error("expected an array of Favorite objects, found " + describe_json_value(*value));
  }
  for (std::size_t i = 0; i < value->size(); ++i) {
    if (auto problem = records::read_favorite((*value)[i])) {
      return reader_error("element " + std::to_string(i) + ": " + *problem);
    }
  }
  return favorites_from_json(*value);
}

std::string folder_of(const std::string& file) {
  const std::optional<PathSplit> split = split_last_component(file);
  return split ? std::string(split->parent) : std::string(".");
}

// A file that no longer loads is kept beside the new one (replacing an older copy).
Status keep_damaged_file(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return ok_status();
  const Result<std::string> bytes = read_whole_file(file);
  if (bytes.ok() && parse_favorites(bytes.value()).ok()) return ok_status();
  const std::string kept = file + std::string(kDamagedSuffix);
  if (::rename(file.c_str(), kept.c_str()) != 0) return IoError::from_errno(errno, file);
  return ok_status();
}

// Writes `text` under a temporary name beside `file`, made durable, with `mode`; the temporary
// file is gone again on failure.
Result<std::string> write_temporary(const std::string& file, std::string_view text, std::optional<mode_t> mode) {
  const std::string folder = folder_of(file);
  int opened = -1;
  const Result<std::string> temp = create_zip_temp(folder, kFileName, [&](const std::string& path) {
    opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return opened < 0 ? errno : 0;
  });
  if (!temp) return temp.error();
  Fd fd(opened);
  const auto fail = [&](int err) {
    fd.reset();
    ::unlink(temp.value().c_str());
    return IoError::from_errno(err, file);
  };
  if (mode && ::fchmod(fd.get(), *mode) != 0) return fail(errno);
  if (!write_all(fd.get(), text.data(), text.size())) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (!fd.close_checked()) return fail(errno);
  return temp.value();
}

}  // namespace

std::optional<std::string> favorites_folder() { return app_support_dir(user_home_dir()); }

Result<std::string> favorites_file_path() {
  const std::optional<std::string> folder = favorites_folder();
  if (!folder) return IoError::own(IoErrorKind::NotFound, "config dir nicht gefunden");
  if (Status made = create_folders(*folder); !made) return made.error();
  return join_path(*folder, kFileName);
}

std::vector<Favorite> default_favorites(const std::string& home) {
  const auto below = [&](UserFolder which, std::string_view fallback) {
    return user_folder(which, home).value_or(join_path(home, fallback));
  };
  return {
      {"Home", "\U0001F3E0", home},
      {"Desktop", "\U0001F5A5", below(UserFolder::Desktop, "Desktop")},
      {"Dokumente", "\U0001F4C4", below(UserFolder::Documents, "Documents")},
      {"Downloads", "\u2B07\uFE0F", below(UserFolder::Download, "Downloads")},
      {"Bilder", "\U0001F5BC", below(UserFolder::Pictures, "Pictures")},
      {"Musik", "\U0001F3B5", below(UserFolder::Music, "Music")},
      {"Filme", "\U0001F3AC", below(UserFolder::Videos, "Movies")},
      // Where this system keeps its application entries.
      {"Programme", "\U0001F9F0", "/usr/share/applications"},
  };
}

Result<std::vector<Favorite>> load_favorites() {
  const Result<std::string> file = favorites_file_path();
  if (!file) return file.error();
  struct stat st {};
  if (::stat(file.value().c_str(), &st) != 0) {
    const std::optional<std::string> home = user_home_dir();
    if (!home) return IoError::own(IoErrorKind::NotFound, "Home-Verzeichnis nicht gefunden");
    return default_favorites(*home);
  }
  const Result<std::string> bytes = read_whole_file(file.value());
  if (!bytes) return bytes.error();
  return parse_favorites(bytes.value());
}

Status save_favorites(const std::vector<Favorite>& favorites) {
  const Result<std::string> file = favorites_file_path();
  if (!file) return file.error();
  if (Status kept = keep_damaged_file(file.value()); !kept) return kept.error();
  // A new file gets 0666 before the umask; a replaced one keeps its permission bits.
  std::optional<mode_t> mode;
  struct stat st {};
  if (::stat(file.value().c_str(), &st) == 0) mode = st.st_mode & 07777;
  const Result<std::string> temp = write_temporary(file.value(), favorites_text(favorites), mode);
  if (!temp) return temp.error();
  if (::rename(temp.value().c_str(), file.value().c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.value().c_str());
    return IoError::from_errno(err, file.value());
  }
  // The new list is in place; syncing the folder only makes the rename itself durable sooner.
  Fd folder(::open(folder_of(file.value()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
  return ok_status();
}

nlohmann::ordered_json favorites_json(const std::vector<Favorite>& favorites) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Favorite& favorite : favorites) {
    list.push_back({{"name", favorite.name}, {"icon", favorite.icon}, {"path", favorite.path}});
  }
  return list;
}

std::string favorites_text(const std::vector<Favorite>& favorites) {
  return json_text_indented(favorites_json(favorites), 2);
}

std::vector<Favorite> favorites_from_json(const nlohmann::json& list) {
  const auto bytes = [](const nlohmann::json& value) { return text_to_bytes(value.get<std::string>()).value(); };
  std::vector<Favorite> favorites;
  favorites.reserve(list.size());
  for (const nlohmann::json& value : list) {
    if (value.is_array()) {
      favorites.push_back({bytes(value.at(0)), bytes(value.at(1)), bytes(value.at(2))});
    } else {
      favorites.push_back({bytes(value.at("name")), bytes(value.at("icon")), bytes(value.at("path"))});
    }
  }
  return favorites;
}

}  // namespace tandemix
