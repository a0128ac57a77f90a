// search_in_dir against `find ROOT -mindepth 1 -name PATTERN` on a disk tree of 200,000 files
// with lower-case names in 2,000 folders up to six deep, a few of them hidden, about 1 % of the
// names matching each pattern. With hidden items shown and a limit above the hits, up to the
// serialised answer, for "*report*" and "*.p?f*". After a warm-up, five alternating rounds per
// pattern; prints the median times and their ratio (target <= 1.0). Exits 1 when a target is
// missed, 2 when a tool fails or the two find different hits.
//
// Usage: bench_search   (no arguments; makes its tree in a new folder under $TMPDIR, default
// /var/tmp, and removes that folder afterwards)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browse/dir_entry.h"
#include "browse/name_search.h"
#include "platform/child_process.h"

namespace {

namespace fs = std::filesystem;
using tandemix::bench::Clock;
using tandemix::bench::median;
using tandemix::bench::seconds_since;

constexpr int kFolders = 2000;
constexpr int kFilesPerFolder = 100;
constexpr int kBranching = 5;  // folder i lies in folder (i - 1) / 5: five levels of folders

// The name of file `n`: one in a hundred holds "report", another one in a hundred ends in
// ".pdf", one in five hundred is hidden.
std::string file_name(int n) {
  std::string name = (n % 500 == 7 ? "." : "") + std::string("item-") + std::to_string(n);
  if (n % 100 == 3) return name + "-report.txt";
  if (n % 100 == 5) return name + ".pdf";
  return name + (n % 2 ? ".dat" : ".log");
}

bool prepare(const std::string& root) {
  std::vector<std::string> folders = {root};
  for (int i = 1; i <= kFolders; ++i) {
    const std::string hidden = i % 400 == 9 ? "." : "";
    folders.push_back(folders[(i - 1) / kBranching] + "/" + hidden + "dir-" + std::to_string(i));
    if (mkdir(folders.back().c_str(), 0755) != 0) return false;
  }
  int n = 0;
  for (int i = 1; i <= kFolders; ++i) {
    for (int f = 0; f < kFilesPerFolder; ++f) {
      const int fd = open((folders[i] + "/" + file_name(n++)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) return false;
      close(fd);
    }
  }
  return true;
}

// The paths `find` prints for the pattern.
std::set<std::string> find_hits(const std::string& root, const std::string& pattern) {
  tandemix::ChildRequest request;
  request.program = "/usr/bin/find";
  request.args = {root, "-mindepth", "1", "-name", pattern};
  std::set<std::string> hits;
  request.on_out_line = [&](std::string_view line) { hits.emplace(line); };
  const auto outcome = tandemix::run_child(request);
  if (!outcome.ok() || !outcome.value().succeeded()) {
    std::fprintf(stderr, "find failed\n");
    std::exit(2);
  }
  return hits;
}

double run_find(const std::string& root, const std::string& pattern) {
  return tandemix::bench::time_tool("/usr/bin/find", {root, "-mindepth", "1", "-name", pattern});
}

// One search up to its serialised answer; stores the paths it found.
double run_search(const std::string& root, const std::string& pattern, std::set<std::string>* hits = nullptr) {
  const auto start = Clock::now();
  const auto found = tandemix::search_in_dir(root, pattern, true, 10 * kFolders * kFilesPerFolder);
  if (!found.ok()) {
    std::fprintf(stderr, "search_in_dir failed: %s\n", found.error().text().c_str());
    std::exit(2);
  }
  const std::string answer = tandemix::serialize_dir_listing(found.value());
  const double secs = seconds_since(start);
  if (hits) {
    for (const auto& e : found.value().entries) hits->insert(e.path);
  }
  return answer.empty() ? -1 : secs;
}

}  // namespace

int main(int argc, char** argv) {
  tandemix::bench::take_no_arguments(argc, "bench_search");
  const std::string root = tandemix::bench::make_own_folder("tx-bench-search");
  if (!prepare(root)) {
    std::fprintf(stderr, "bench_search: cannot write the tree in %s\n", root.c_str());
    return 2;
  }
  using tandemix::bench::info;
  info("search", "tree", std::to_string(kFolders * kFilesPerFolder) + " files in " + std::to_string(kFolders) +
                             " folders");
  bool met = true;
  for (const std::string pattern : {"*report*", "*.p?f*"}) {
    std::set<std::string> ours;
    run_search(root, pattern, &ours);  // warm-up: the tree in the caches
    if (ours != find_hits(root, pattern)) {
      std::fprintf(stderr, "bench_search: search_in_dir and find disagree on %s\n", pattern.c_str());
      return 2;
    }
    std::vector<double> theirs, times;
    tandemix::bench::alternating_rounds(
        5, [&] { theirs.push_back(run_find(root, pattern)); }, [&] { times.push_back(run_search(root, pattern)); });
    const std::string label = "\"" + pattern + "\"";
    info("search", (label + " hits").c_str(), std::to_string(ours.size()));
    info("search", (label + " find median").c_str(), std::to_string(median(theirs)) + " s");
    info("search", (label + " search median").c_str(), std::to_string(median(times)) + " s");
    met = tandemix::bench::figure("search", (label + " ratio").c_str(), median(times) / median(theirs), "", 1.0) && met;
  }
  return met ? 0 : 1;
}
