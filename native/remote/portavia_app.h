#pragma once
// Where the remote-desktop application Portavia is installed. Two fixed places are looked at,
// then the metadata search (absent on this system unless a test supplies it), then the desktop's
// handler of "portavia:" URLs, whose desktop entry stands for the application here. The answer
// is cached for 30 s, process-wide, behind a lock of its own.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tandemix::remote {

// The outside facts the lookup reads; the defaults read the real system.
struct PortaviaLookup {
  std::function<std::optional<std::string>()> home_dir;         // HOME, else the user database
  std::function<std::optional<std::string>()> search_output;    // mdfind's output; none: absent
  std::function<std::optional<std::string>()> scheme_handler;   // the handler's desktop entry
};

// The real system's facts.
PortaviaLookup system_portavia_lookup();

// The application's location by the order above, uncached; none when nothing qualifies.
std::optional<std::string> locate_portavia_app(const PortaviaLookup& lookup);

// The last answer of a lookup and when it was obtained. An answer younger than 30 s is reused
// (an absent application included); else the lookup runs again while the lock is held, so a
// second caller waits and then takes the fresh answer.
class PortaviaAppCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  PortaviaAppCache(std::function<std::optional<std::string>()> lookup, Clock clock);

  // The cached or a fresh answer.
  std::optional<std::string> get();

 private:
  std::function<std::optional<std::string>()> lookup_;
  Clock clock_;
  std::mutex mutex_;  // guards the three fields below
  bool filled_ = false;
  std::optional<std::string> answer_;
  std::chrono::steady_clock::time_point obtained_;
};

// The application's location through the process-wide cache of the real system's lookup.
std::optional<std::string> find_portavia_app();

}  // namespace tandemix::remote
