/*
 * Puts together the folders in which volumes are looked for, from the account name and the GVfs
 * folder; the name is checked first because it becomes one component of a path, where a slash or
 * dots would lead to another folder.
 */
#include "volumes/volume_roots.h"

#include "platform/user_account.h"
#include "volumes/gvfs_shares.h"

namespace tandemix::volumes {

std::optional<std::string> volume_user_name() {
  std::optional<UserAccount> account = real_user_account();
  if (!account) return std::nullopt;
  const std::string& name = account->name;
  // "/media/" + "." compares as "/media" and would take in every user's volumes.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  return name;
}

std::vector<std::string> volume_roots() {
  std::vector<std::string> roots;
  if (std::optional<std::string> user = volume_user_name()) {
    roots.push_back("/media/" + *user);
    roots.push_back("/run/media/" + *user);
  }
  roots.push_back("/mnt");
  roots.push_back(gvfs_folder());
  return roots;
}

}  // namespace tandemix::volumes
