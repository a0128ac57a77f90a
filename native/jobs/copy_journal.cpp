/*
 * Notes on disk which process copies to which destination roots, so that a later sweep can delete
 * the temporary files of a process that was killed. A CopyJournalEntry writes its file when
 * constructed and unlinks it when destroyed, so it has to live as long as the copy. The sweep
 * parses the files, passes over those whose process still runs, walks the roots of the others and
 * unlinks an entry only after its walk ended within the budget.
 */
#include "jobs/copy_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <set>
#include <string_view>
#include <thread>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "jobs/file_folders.h"
#include "platform/app_dirs.h"
#include "platform/process_identity.h"
#include "platform/replace_file.h"

namespace tandemix {

namespace {

// Stands first in an entry, and parse_entry refuses any other text there; a changed field layout
// needs a changed header.
constexpr std::string_view kHeader = "tandemix-copy-journal-1";
constexpr std::string_view kEntrySuffix = ".entry";

// Keeps the entries of one process apart: pid 4711 writes 4711-0.entry, then 4711-1.entry.
std::atomic<std::uint64_t> g_entry_counter{0};

struct Entry {
  ProcessIdentity process;
  std::vector<std::string> roots;
};

// Fields each ended by a NUL: paths keep their bytes, whatever they hold.
std::string entry_bytes(const ProcessIdentity& process, const std::vector<std::string>& roots) {
  // Five fixed fields come first, then the roots, so two roots make seven fields. The count lets
  // parse_entry notice a root that is missing as a whole.
  std::string out;
  const auto field = [&out](std::string_view text) {
    out.append(text);
    out.push_back('\0');
  };
  field(kHeader);
  field(std::to_string(process.pid));
  field(std::to_string(process.start_ticks));
  field(process.boot_id);
  field(std::to_string(roots.size()));
  for (const std::string& root : roots) field(root);
  return out;
}

// Takes digits alone: an empty text, a sign, a space or more than 20 characters gives none.
std::optional<std::uint64_t> number(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// None for anything but a whole entry.
std::optional<Entry> parse_entry(std::string_view bytes) {
  std::vector<std::string> fields;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\0');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    fields.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  if (fields.size() < 5 || fields[0] != kHeader) return std::nullopt;
  const auto pid = number(fields[1]);
  const auto start = number(fields[2]);
  const auto count = number(fields[4]);
  // A pid of 0 names no single process, and one above INT32_MAX does not fit pid_t. With a count
  // of 2 there must be 7 fields; a file that ends after its first root has 6 and is refused.
  if (!pid || *pid == 0 || *pid > INT32_MAX || !start || !count || *count != fields.size() - 5) {
    return std::nullopt;
  }
  Entry entry;
  entry.process = {static_cast<pid_t>(*pid), *start, fields[3]};
  entry.roots.assign(fields.begin() + 5, fields.end());
  return entry;
}

// The pid in an entry's file name "<pid>-<n>.entry".
std::optional<pid_t> pid_of_entry_name(std::string_view name) {
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto pid = number(std::string(name.substr(0, dash)));
  if (!pid || *pid == 0 || *pid > INT32_MAX) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

// Strictly earlier: equal times answer false, so a file changed at the very moment the sweep began
// is kept.
bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Deletes the temporary files of one dead pid. The budget and the counts belong to the caller and
// are shared by all entries of a sweep, so the limit holds for the whole run, not for each entry.
class Sweeper {
 public:
  Sweeper(pid_t pid, const timespec& started, std::size_t& budget, JournalSweep& counts)
      : pid_(pid), started_(started), budget_(budget), counts_(counts) {}

  // The folder's own entries, and with `deep` every folder below it on its file system.
  void sweep(const std::string& top, bool deep) {
    std::vector<std::string> folders{top};
    std::optional<dev_t> device;
    while (!folders.empty() && budget_ > 0) {
      const std::string folder = std::move(folders.back());
      folders.pop_back();
      // O_NOFOLLOW refuses a link that stands where the folder was expected. Later calls go
      // through this descriptor, so they reach the opened folder even if its path is renamed
      // meanwhile.
      const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat st {};
      if (fstat(fd, &st) != 0 || (device && *device != st.st_dev)) {
        close(fd);
        continue;  // another file system mounted inside
      }
      // The first folder opened, the top one, sets the device the rest must match.
      device = st.st_dev;
      // On success the stream owns fd and closedir closes it; only a failed fdopendir leaves it to
      // be closed here.
      DIR* dir = fdopendir(fd);
      if (!dir) {
        close(fd);
        continue;
      }
      while (budget_ > 0) {
        const dirent* entry = readdir(dir);
        if (!entry) break;
        --budget_;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // A folder with such a name takes this branch too, so it is neither removed nor entered.
        if (internal_temp_pid(name) == static_cast<std::uint32_t>(pid_)) {
          remove_if_left_over(fd, entry->d_name);
        } else if (deep && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)) {
          // Some file systems do not report the type, so it is looked up. Links are not followed,
          // which keeps the walk inside the tree.
          struct stat child {};
          if (entry->d_type == DT_DIR ||
              (fstatat(fd, entry->d_name, &child, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(child.st_mode))) {
            folders.push_back(join_path(folder, name));
          }
        }
      }
      // Also set when the last name used up the budget exactly; the entry then stays and is swept
      // again later.
      if (budget_ == 0) cut_short_ = true;
      closedir(dir);
    }
  }

  bool cut_short() const { return cut_short_; }

 private:
  // Only a regular file that was there before the sweep began: whatever this process starts
  // writing meanwhile under the same pid (after a restart in a pid namespace) is newer.
  void remove_if_left_over(int folder_fd, const char* name) {
    struct stat st {};
    if (fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    // The change time is compared because programs can set the modification time freely, as a copy
    // does when it keeps its source's times.
    if (!S_ISREG(st.st_mode) || !before(st.st_ctim, started_)) return;
    if (unlinkat(folder_fd, name, 0) == 0) ++counts_.files_removed;
  }

  pid_t pid_;
  timespec started_;
  std::size_t& budget_;
  JournalSweep& counts_;
  bool cut_short_ = false;
};

// The roots' folders and the roots that are folders, each once.
bool sweep_entry(const Entry& entry, const timespec& started, std::size_t& budget, JournalSweep& counts) {
  // A temporary file lies beside its final name. For the file root /m/a.bin only /m is listed; for
  // the folder root /m/d, /m is listed and /m/d walked to the bottom. Sets spare a second listing
  // when roots share a parent.
  std::set<std::string> shallow, deep;
  for (const std::string& root : entry.roots) {
    if (has_nul_byte(root)) continue;
    if (const auto split = split_last_component(root); split && !split->parent.empty()) {
      shallow.insert(std::string(split->parent));
    }
    struct stat st {};
    if (lstat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) deep.insert(root);
  }
  Sweeper sweeper(entry.process.pid, started, budget, counts);
  for (const std::string& folder : shallow) sweeper.sweep(folder, false);
  for (const std::string& folder : deep) sweeper.sweep(folder, true);
  return !sweeper.cut_short();
}

}  // namespace

std::optional<std::string> copy_journal_folder() {
  const auto data = app_support_dir(user_home_dir());
  if (!data) return std::nullopt;
  return join_path(*data, "CopyJournal");
}

CopyJournalEntry::CopyJournalEntry(const std::optional<std::string>& folder,
                                   const std::vector<std::string>& roots) {
  if (!folder) return;
  const ProcessIdentity process = own_process_identity();
  create_folder_with_ancestors(*folder);  // a failure shows when the entry is written
  const std::string path = join_path(*folder, std::to_string(process.pid) + "-" +
                                                  std::to_string(g_entry_counter.fetch_add(1)) +
                                                  std::string(kEntrySuffix));
  // path_ stays empty when the write fails: the copy can go on without an entry, and the
  // destructor has nothing to unlink.
  if (replace_file_contents(path, entry_bytes(process, roots)).ok()) path_ = path;
}

CopyJournalEntry::~CopyJournalEntry() {
  if (!path_.empty()) unlink(path_.c_str());
}

JournalSweep sweep_copy_journal(const std::string& folder, std::size_t max_visits) {
  JournalSweep counts;
  timespec started{};
  // Taken before anything is listed, and from the real-time clock because file times are compared
  // with it.
  clock_gettime(CLOCK_REALTIME, &started);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return counts;
  // Names are gathered first, so that no entry is unlinked while its folder is being read.
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() > kEntrySuffix.size() && name.substr(name.size() - kEntrySuffix.size()) == kEntrySuffix) {
      names.emplace_back(name);
    }
  }
  closedir(dir);
  std::size_t budget = max_visits;
  for (const std::string& name : names) {
    const std::string path = join_path(folder, name);
    const Result<std::string> bytes = read_file_bytes(path);
    // An unreadable entry stays for a later sweep.
    if (!bytes.ok()) continue;
    const std::optional<Entry> entry = parse_entry(bytes.value());
    if (!entry) {
      // Torn or foreign: nothing to sweep by; it goes once no process of its pid runs.
      const auto pid = pid_of_entry_name(name);
      if (pid && !running_process(*pid) && unlink(path.c_str()) == 0) ++counts.entries_removed;
      continue;
    }
    if (still_runs(entry->process)) continue;
    // The budget is used up, so later entries are not begun. This one keeps its file, and the next
    // sweep walks its roots from the start.
    if (!sweep_entry(*entry, started, budget, counts)) {
      counts.cut_short = true;
      break;
    }
    // Last, so that a sweep which dies midway leaves the entry to be swept again.
    if (unlink(path.c_str()) == 0) ++counts.entries_removed;
  }
  return counts;
}

void start_copy_journal_sweep() {
  const auto folder = copy_journal_folder();
  if (!folder) return;
  // Bounded, but on large trees long enough that the window must not wait for it.
  std::thread([folder = *folder] { sweep_copy_journal(folder); }).detach();
}

}  // namespace tandemix
