/*
 * Puts together the folders that hold volumes from the account name, leaving /mnt alone when there
 * is no account or its name is empty or contains a slash.
 */
#include "volumes/volume_roots_now.h"

#include "platform/user_account.h"

namespace tandemix::volumes {

std::vector<std::string> volume_roots_now() {
  std::vector<std::string> roots;
  const auto account = real_user_account();
  if (account && !account->name.empty() && account->name.find('/') == std::string::npos) {
    roots.push_back("/media/" + account->name);
    roots.push_back("/run/media/" + account->name);
  }
  roots.push_back("/mnt");
  return roots;
}

}  // namespace tandemix::volumes
