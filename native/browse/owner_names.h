#pragma once
// Owner and group names of numeric ids, looked up once per id for the life of the process.

#include <cstdint>
#include <string>

namespace tandemix {

// The user name of `uid` (invalid UTF-8 replaced), or the id in decimal when it has none.
std::string user_name_for_uid(uint32_t uid);

// The group name of `gid` (invalid UTF-8 replaced), or the id in decimal when it has none.
std::string group_name_for_gid(uint32_t gid);

}  // namespace tandemix
