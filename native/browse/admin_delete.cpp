#include "browse/admin_delete.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "core/error_text.h"
#include "core/path_functions.h"
#include "platform/child_process.h"
#include "platform/text.h"
#include "platform/user_account.h"
#include "volumes/mount_table.h"

namespace tandemix {
namespace {

constexpr std::string_view kInvalidCharText = "Ungültiges Zeichen im Pfad/Befehl (Zeilenumbruch oder Null)";
constexpr std::string_view kRunFailedText = "Befehl fehlgeschlagen";
// The page's text: deleting as administrator needs the desktop's authentication service, and
// nothing was deleted.
constexpr std::string_view kKeyNoAuthService = "err.admin.noAuthService";

// Folders that no deletion may take: the original platform's ten, this system's top level, the
// folders that /bin, /lib, /lib64 and /sbin lead to, and the user's mount folders.
constexpr std::array<std::string_view, 31> kProtectedRoots{
    "/", "/Applications", "/Library", "/System", "/Users", "/Volumes", "/bin", "/private", "/sbin",
    "/usr", "/boot", "/dev", "/etc", "/home", "/lib", "/lib32", "/lib64", "/media", "/mnt", "/opt",
    "/proc", "/root", "/run", "/srv", "/sys", "/tmp", "/var", "/usr/bin", "/usr/lib", "/usr/lib64",
    "/usr/sbin"};

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool in_protected_list(const std::string& path) {
  const std::string p = without_trailing_slashes(path);
  if (std::find(kProtectedRoots.begin(), kProtectedRoots.end(), p) != kProtectedRoots.end()) return true;
  std::optional<UserAccount> user = real_user_account();
  if (!user || user->name.empty()) return false;
  return p == "/media/" + user->name || p == "/run/media/" + user->name;
}

// The path with only its parent folder made canonical: what rm acts on when the item is a link.
std::string with_parent_canonical(const std::string& path) {
  const std::string p = without_trailing_slashes(path);
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos || p == "/") return p;
  const std::string parent = slash == 0 ? "/" : normalize_path(p.substr(0, slash));
  return parent == "/" ? p.substr(slash) : parent + p.substr(slash);
}

// Run by /bin/sh as root, one item per argument. Both the flag clearing and the removal stay on
// the item's file system: as root they would otherwise empty a drive mounted inside the item.
// find hands chattr the names as arguments and never passes it a link (chattr would act on the
// target) or a device; "$?" after the guard is rm's status, or 0 when the item was already gone.
std::string admin_script(const std::string& chattr, const std::string& find, const std::string& rm,
                         const std::string& ls) {
  return "for p do\n"
         "  if [ -e \"$p\" ] || [ -L \"$p\" ]; then\n"
         "    [ -L \"$p\" ] || " + find + " \"$p\" -xdev \\( -type f -o -type d \\) -exec " + chattr +
         " -ia {} + 2>&1\n"
         "    " + rm + " -rfv --one-file-system -- \"$p\" 2>&1\n"
         "  fi\n"
         "  echo \"final-exit=$?\"\n"
         "  " + ls + " -lad -- \"$p\" 2>&1 || echo gone\n"
         "done\n";
}

// The mount points strictly below the item (as the mount table names them), which the run
// leaves as they are.
std::vector<std::string> mounts_inside(const std::string& item) {
  const Result<std::string> canonical = normalize_target_path(item);
  const std::string folder = without_trailing_slashes(canonical.ok() ? canonical.value() : item);
  const std::string prefix = folder == "/" ? folder : folder + "/";
  std::vector<std::string> inside;
  for (const std::string& mount : volumes::system_mount_points()) {
    if (mount.size() > prefix.size() && mount.compare(0, prefix.size(), prefix) == 0) inside.push_back(mount);
  }
  return inside;
}

// Whether pkexec ended before asking anyone because there is no authority to ask (no polkit
// service, no system bus) or no agent to show the question: then nothing ran. pkexec writes
// these texts untranslated and ends with 127.
bool no_auth_service(const ChildOutcome& outcome) {
  return outcome.end == ChildEnd::Exited && outcome.code == 127 &&
         (outcome.err.rfind("Error getting authority:", 0) == 0 ||
          outcome.err.find("No authentication agent found") != std::string::npos);
}

// Trims spaces, tabs and line ends at both ends.
std::string trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

}  // namespace

bool is_protected_root(const std::string& path) {
  Result<std::string> canonical = normalize_target_path(path);
  return in_protected_list(canonical.ok() ? canonical.value() : path) ||
         in_protected_list(with_parent_canonical(path));
}

std::optional<std::string> force_delete_admin(const std::vector<std::string>& paths) {
  if (paths.empty()) return std::nullopt;
  std::vector<std::string> expanded;
  for (const std::string& path : paths) {
    std::string item = expand_tilde(path);
    // Root's working folder is not ours, and an absolute path never passes for an option.
    if (item.empty() || item.front() != '/' || is_protected_root(item)) {
      return key_text(kKeyPathForbidden, {item});
    }
    expanded.push_back(std::move(item));
  }
  for (const std::string& item : expanded) {
    if (item.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos) {
      return std::string(kInvalidCharText);
    }
  }
  for (const std::string& item : expanded) {
    struct stat st {};
    if (lstat(item.c_str(), &st) != 0 && errno == ENOENT) {
      return path_error_text(item, IoError::from_errno(ENOENT));
    }
  }

  Result<std::string> chattr = program_path(Program::Chattr);
  Result<std::string> find = program_path(Program::Find);
  Result<std::string> rm = program_path(Program::Rm);
  Result<std::string> ls = program_path(Program::Ls);
  Result<std::string> sh = program_path(Program::Sh);
  for (const Result<std::string>* tool : {&chattr, &find, &rm, &ls, &sh}) {
    if (!tool->ok()) return tool->error().text();
  }
  std::vector<std::string> args{"--disable-internal-agent", sh.value(), "-c",
                                admin_script(chattr.value(), find.value(), rm.value(), ls.value()),
                                "tandemix-admin-delete"};
  args.insert(args.end(), expanded.begin(), expanded.end());
  Result<ChildRequest> request = request_for(Program::Pkexec, std::move(args));
  if (!request.ok()) return request.error().text();
  Result<ChildOutcome> run = run_child(std::move(request.value()));
  if (!run.ok()) return run.error().text();
  const ChildOutcome& outcome = run.value();
  if (no_auth_service(outcome)) return key_text(kKeyNoAuthService);
  if (!outcome.succeeded()) {
    return outcome.err.empty() ? std::string(kRunFailedText) : lossy_utf8(outcome.err);
  }

  // Only "not found" counts as gone: a dangling link left behind, or an unreadable item, stays.
  std::string survivors;
  std::string mounts_left;
  for (const std::string& item : expanded) {
    struct stat st {};
    if (lstat(item.c_str(), &st) != 0 && errno == ENOENT) continue;
    survivors += "\n" + item;
    for (const std::string& mount : mounts_inside(item)) mounts_left += "\n" + mount;
  }
  if (survivors.empty()) return std::nullopt;
  if (!mounts_left.empty()) mounts_left = "\n\nDarin eingehängt, nicht angetastet:" + mounts_left;
  return "Nicht gelöscht:" + survivors + mounts_left + "\n\nAusgabe:\n" + trimmed(lossy_utf8(outcome.out));
}

}  // namespace tandemix
