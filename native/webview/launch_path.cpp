/*
 * Turns the name a program was launched by into a file path, from the strings passed in and checks
 * on disk.
 */
#include "webview/launch_path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tandemix::webview {

namespace {

std::string absolute(std::string_view path, std::string_view working_dir) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  std::string base(working_dir);
  if (base.empty() || base.back() != '/') base += '/';
  return base + std::string(path);
}

bool is_executable_file(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a program counts. The regular-file test is needed because
  // folders usually pass the X_OK check too.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> launch_path(std::string_view argv0, std::string_view search_path,
                                       std::string_view working_dir) {
  if (argv0.empty()) return std::nullopt;
  if (argv0.find('/') != std::string_view::npos) return absolute(argv0, working_dir);
  std::size_t start = 0;
  // The `<=` lets a trailing empty entry count: for "bin:" start becomes 4, the size, and the
  // working folder is tried before start reaches 5.
  while (start <= search_path.size()) {
    std::size_t end = search_path.find(':', start);
    if (end == std::string_view::npos) end = search_path.size();
    std::string_view dir = search_path.substr(start, end - start);
    std::string candidate = absolute(dir, working_dir);
    if (candidate.back() != '/') candidate += '/';
    candidate += argv0;
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace tandemix::webview
