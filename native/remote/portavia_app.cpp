/*
 * Locates an installed application by asking several sources in turn, from cheap folder checks to
 * a child process and the desktop's URL handler. The outside facts come in as functions, so a
 * source is queried only when the earlier ones gave nothing, and tests can replace each one. The
 * process-wide entry point puts a cache in front of this chain.
 */
#include "remote/portavia_app.h"

#include <sys/stat.h>

#include <string_view>

#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/child_process.h"
#include "platform/text.h"
#include "platform/uri_scheme_handler.h"

namespace tandemix::remote {
namespace {

constexpr std::string_view kAppName = "PortaviaRDP.app";
constexpr const char* kSearchQuery = "kMDItemCFBundleIdentifier == 'com.tovik.portavia'";
constexpr std::chrono::seconds kCacheAge{30};

// A folder, symbolic links followed.
bool is_folder(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}


// mdfind's standard output; none when it cannot run (as on this system, where it is absent).
std::optional<std::string> run_metadata_search() {
  auto request = request_for(Program::Mdfind, {kSearchQuery});
  if (!request) return std::nullopt;
  auto outcome = run_child(std::move(request.value()));
  if (!outcome) return std::nullopt;
  return outcome.value().out;  // its exit status is not looked at
}

}  // namespace

PortaviaLookup system_portavia_lookup() {
  return {user_home_dir, run_metadata_search, [] { return uri_scheme_handler_file("portavia"); }};
}

std::optional<std::string> locate_portavia_app(const PortaviaLookup& lookup) {
  const std::string system_wide = "/Applications/" + std::string(kAppName);
  if (is_folder(system_wide)) return system_wide;
  if (auto home = lookup.home_dir()) {
    const std::string own = join_path(*home, "Applications/" + std::string(kAppName));
    if (is_folder(own)) return own;
  }
  if (auto output = lookup.search_output()) {
    // This view points into `output`, which lives until the end of the if block.
    std::string_view rest = *output;
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      const std::string line(trim_white_space(rest.substr(0, end)));
      if (is_folder(line)) return line;
      // Without the npos case, end + 1 would wrap to 0 and the last unterminated line would be
      // read again forever.
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
  }
  // This answer skips the folder check, since it names a desktop entry rather than an application
  // folder.
  return lookup.scheme_handler();
}

PortaviaAppCache::PortaviaAppCache(std::function<std::optional<std::string>()> lookup, Clock clock)
    : lookup_(std::move(lookup)), clock_(std::move(clock)) {}

std::optional<std::string> PortaviaAppCache::get() {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  // `filled_` is needed because an empty answer is a valid cached one; at exactly 30 s the answer
  // counts as too old.
  if (filled_ && now - obtained_ < kCacheAge) return answer_;
  answer_ = lookup_();
  // The clock is read again so that age counts from the end of the lookup: one that runs from 0 s
  // to 5 s is reused until just before 35 s.
  obtained_ = clock_();
  filled_ = true;
  return answer_;
}

std::optional<std::string> find_portavia_app() {
  // The static cache is built once, on the first call, and shared by all callers; the steady clock
  // keeps changes of the system time from affecting its age.
  static PortaviaAppCache cache([] { return locate_portavia_app(system_portavia_lookup()); },
                                [] { return std::chrono::steady_clock::now(); });
  return cache.get();
}

}  // namespace tandemix::remote
