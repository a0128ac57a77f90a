/*
 * Brings a copy of an item into a folder, under a free name or over what is there. A replacement
 * is first copied whole to a hidden sibling, then moved in by the first way that works: an
 * exchange, one plain rename, or moving the old item aside. A failed move goes through give_up,
 * which removes the sibling and passes the error on. keep_both_target only looks for a name and
 * reserves nothing; the exclusive copy in copy_to_free_name refuses one taken in the meantime.
 */
#include "bridge/drop_placement.h"

#include <fcntl.h>
#include <sodium.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>

#include "core/file_functions.h"
#include "core/path_text.h"
#include "platform/tree_copy.h"

namespace tandemix::bridge {

namespace {

// Swaps the two names in one step; both must exist, and links are swapped themselves, not
// followed.
int system_exchange(const char* a, const char* b) { return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE); }

int system_replace(const char* from, const char* to) { return ::rename(from, to); }

constexpr PlaceCalls kSystemPlaceCalls{system_exchange, system_replace};

// The calls in use: the system's, or a test's while one is in scope.
std::atomic<const PlaceCalls*> g_place_calls{&kSystemPlaceCalls};

// The folder part and the name of a path; a bare name lies in ".".
std::pair<std::string, std::string> folder_and_name(const std::string& path) {
  const auto split = split_last_component(path);
  if (!split) return {".", path};
  return {split->parent.empty() ? "." : std::string(split->parent), std::string(split->name)};
}

// A link to a folder is no folder here, which fits rename: it replaces the link itself.
bool is_folder_no_follow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path already in the error stays, since the call that failed knows best which item it was.
IoError with_path(IoError error, const std::string& path) {
  if (error.path.empty()) error.path = path;
  return error;
}

// Removes the sibling of a failed replacement (errors ignored: it holds only the copy) and gives
// the failure back.
Status give_up(const std::string& sibling, IoError error) {
  remove_path(sibling);
  return error;
}

// The old item, moved aside, is put back when the new one could not be moved in.
Status replace_through_aside(const std::string& sibling, const std::string& target) {
  const std::string aside = hidden_sibling(target);
  // When this first move fails the target has not been touched, so only the sibling needs
  // removing.
  Status moved_aside = rename_no_replace(target, aside);
  if (!moved_aside.ok()) return give_up(sibling, with_path(moved_aside.error(), target));
  Status moved_in = rename_no_replace(sibling, target);
  if (!moved_in.ok()) {
    // Exclusive too: an item that took the name in the meantime is not overwritten, and the old
    // one then stays aside.
    Status back = rename_no_replace(aside, target);
    if (!back.ok()) {
      // The old item must not be lost: it stays under its hidden name, which the error names.
      return give_up(sibling, IoError::own(IoErrorKind::Other,
                                           moved_in.error().text() + "; the existing item is kept as " +
                                               show_nul_bytes(aside),
                                           target));
    }
    return give_up(sibling, with_path(moved_in.error(), target));
  }
  Status removed = remove_path(aside);
  if (!removed.ok()) return with_path(removed.error(), aside);
  return ok_status();
}

}  // namespace

std::string random_uuid() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

std::string hidden_sibling(const std::string& target) {
  const auto [folder, name] = folder_and_name(target);
  // In the target's own folder, so that the later renames need not cross file systems.
  return join_path(folder, ".tandemix-" + random_uuid() + "-" + name);
}

Result<std::string> keep_both_target(const std::string& destination) {
  if (!exists_no_follow(destination)) return destination;
  const auto [folder, name] = folder_and_name(destination);
  const std::size_t dot = name.rfind('.');
  // "archive.tar.gz" has its last dot at 11 and splits into "archive.tar" and ".gz", giving
  // "archive.tar 2.gz". ".bashrc" (dot at 0) and "name." (dot at the end) have no extension and
  // take the number last.
  const bool has_ext = dot != std::string::npos && dot != 0 && dot + 1 != name.size();
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : std::string();
  for (int n = 2; n <= 9999; ++n) {
    const std::string candidate = join_path(folder, stem + " " + std::to_string(n) + ext);
    if (!exists_no_follow(candidate)) return candidate;
  }
  return IoError::own(IoErrorKind::AlreadyExists, "No free file name available");
}

Status copy_to_free_name(const std::string& source, const std::string& target) {
  bool made = false;
  Status copied = copy_tree_exclusive(source, target, &made);
  // `made` tells a target this copy created from one that was there before; without it, a refusal
  // because the name is taken would delete somebody else's item.
  if (!copied.ok() && made) remove_path(target);
  return copied;
}

Status copy_into_place(const std::string& source, const std::string& target) {
  const std::string sibling = hidden_sibling(target);
  Status copied = copy_to_free_name(source, sibling);
  if (!copied.ok()) return copied;
  if (!exists_no_follow(target)) {
    // Exclusive, so an item that appeared since the check makes this fail instead of being
    // overwritten.
    Status moved = rename_no_replace(sibling, target);
    if (!moved.ok()) return give_up(sibling, with_path(moved.error(), target));
    return ok_status();
  }
  // Read once, so that both calls below come from the same set.
  const PlaceCalls& calls = *g_place_calls.load();
  if (calls.exchange(sibling.c_str(), target.c_str()) == 0) {
    // The sibling's name now holds the old item.
    Status removed = remove_path(sibling);
    if (!removed.ok()) return with_path(removed.error(), sibling);
    return ok_status();
  }
  // errno is tested first, before the lstat calls can change it. Only EINVAL leads to the plain
  // rename, and only for two non-folders: rename cannot put a file over a folder or a folder over
  // a file. Everything else goes the longer way through a second hidden name.
  if (errno == EINVAL && !is_folder_no_follow(sibling) && !is_folder_no_follow(target)) {
    if (calls.replace(sibling.c_str(), target.c_str()) == 0) return ok_status();
    return give_up(sibling, IoError::from_errno(errno, target));
  }
  return replace_through_aside(sibling, target);
}

// Points at the member copy, not at the argument, so a temporary may be passed in.
ScopedPlaceCalls::ScopedPlaceCalls(const PlaceCalls& calls) : calls_(calls) { g_place_calls.store(&calls_); }

// Puts back the system's calls, not the ones that were in use before; an inner scope would
// therefore end an outer one.
ScopedPlaceCalls::~ScopedPlaceCalls() { g_place_calls.store(&kSystemPlaceCalls); }

}  // namespace tandemix::bridge
