#pragma once
// The real user's entry in the password database (never the environment).

#include <optional>
#include <string>

namespace tandemix {

struct UserAccount {
  std::string name;  // may be empty or unusable as a folder name: callers check what they need
  std::string home;  // may be empty
};

// The entry of the real user id; none when the database has no entry for it.
std::optional<UserAccount> real_user_account();

}  // namespace tandemix
