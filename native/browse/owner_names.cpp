#include "browse/owner_names.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/path_text.h"

namespace tandemix {
namespace {

// One process-wide map per database; the mutex guards the map only, never a database call.
struct NameCache {
  std::mutex mu;
  std::unordered_map<uint32_t, std::string> names;  // guarded by mu
};

NameCache& user_name_cache() {
  static NameCache cache;
  return cache;
}

NameCache& group_name_cache() {
  static NameCache cache;
  return cache;
}

constexpr size_t kFirstBuffer = 1024;
constexpr size_t kLastBuffer = 65536;

// Calls the reentrant lookup with a growing buffer; the name, or none when there is no entry,
// an error, or the entry does not fit 64 KiB.
template <class Record, class Lookup>
std::optional<std::string> lookup_name(Lookup lookup, char* Record::*name_field) {
  for (size_t size = kFirstBuffer; size <= kLastBuffer; size *= 2) {
    std::vector<char> buffer(size, 0);
    Record record{};
    Record* found = nullptr;
    const int rc = lookup(&record, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE) continue;
    if (rc != 0 || found == nullptr || found->*name_field == nullptr) return std::nullopt;
    return lossy_text(found->*name_field);
  }
  return std::nullopt;
}

template <class Resolve>
std::string cached_name(NameCache& cache, uint32_t id, Resolve resolve) {
  {
    std::lock_guard<std::mutex> lock(cache.mu);
    auto it = cache.names.find(id);
    if (it != cache.names.end()) return it->second;
  }
  // Not under the lock: the user database may be slow (network directories).
  std::string name = resolve().value_or(std::to_string(id));
  std::lock_guard<std::mutex> lock(cache.mu);
  cache.names[id] = name;
  return name;
}

}  // namespace

std::string user_name_for_uid(uint32_t uid) {
  return cached_name(user_name_cache(), uid, [uid] {
    return lookup_name<passwd>(
        [uid](passwd* rec, char* buf, size_t len, passwd** out) {
          return getpwuid_r(uid, rec, buf, len, out);
        },
        &passwd::pw_name);
  });
}

std::string group_name_for_gid(uint32_t gid) {
  return cached_name(group_name_cache(), gid, [gid] {
    return lookup_name<group>(
        [gid](group* rec, char* buf, size_t len, group** out) {
          return getgrgid_r(gid, rec, buf, len, out);
        },
        &group::gr_name);
  });
}

}  // namespace tandemix
