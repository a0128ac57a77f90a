#pragma once
// The curl configuration texts of the WebDAV requests: one option a line, a flag as its bare
// key, a value as `key = "value"` with every value from outside quoted.

#include <cstdint>
#include <string>

namespace tandemix::volumes {

// Silent seconds after which a PROPFIND gives up (fewer than 1 byte a second meanwhile).
inline constexpr int kPropfindStallSeconds = 60;

// PROPFIND of the given depth; the body and then the status marker on a line of its own.
// Bounded: 30 s to connect, `stall_seconds` without a byte, 1800 s in all.
std::string propfind_config(const std::string& url, const std::string& user, const std::string& password,
                            uint8_t depth, int stall_seconds = kPropfindStallSeconds);

// MKCOL of a folder URL (with its trailing "/"); prints only the status marker.
std::string mkcol_config(const std::string& url, const std::string& user, const std::string& password);

// PUT of a local file (curl fails on statuses of 400 and above); prints only the status marker.
std::string put_config(const std::string& source, const std::string& url, const std::string& user,
                       const std::string& password);

// MOVE of one resource onto another URL, replacing what is there; prints only the status marker.
std::string move_config(const std::string& from_url, const std::string& to_url, const std::string& user,
                        const std::string& password);

// DELETE that removes what a failed upload left; bounded so that it ends also in a cancelled run.
std::string cleanup_delete_config(const std::string& url, const std::string& user, const std::string& password);

// Tests only: while alive, PROPFIND requests that take the default stall give up after `seconds`.
class ScopedPropfindStall {
 public:
  explicit ScopedPropfindStall(int seconds);
  ~ScopedPropfindStall();
  ScopedPropfindStall(const ScopedPropfindStall&) = delete;
  ScopedPropfindStall& operator=(const ScopedPropfindStall&) = delete;

 private:
  int previous_;
};

// The stall in effect for a PROPFIND sent without its own.
int propfind_stall_seconds();

}  // namespace tandemix::volumes
