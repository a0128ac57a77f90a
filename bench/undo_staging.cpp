// Staging a folder of 100,000 files for undo against `rm -rf` of the same tree. The tree lies on
// the volume of the undo folder, so staging is one rename; after each staging the folder is moved
// back (undo), and rm removes a fresh copy. Three alternating rounds; prints the median times and
// their ratio (target <= 0.05). Exits 1 when the target is missed.
//
// Usage: bench_undo_staging   (no arguments; makes its tree in a new folder under $TMPDIR,
// default /var/tmp, and removes it afterwards). HOME and XDG_DATA_HOME are set inside that
// folder, so the undo folder is there too.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "browse/undo_staging.h"
#include "platform/child_process.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tandemix::bench;

constexpr int kFiles = 100000;
constexpr int kPerFolder = 1000;

// 100 folders of 1,000 small files each.
bool make_tree(const std::string& root) {
  fs::create_directories(root);
  for (int i = 0; i < kFiles; ++i) {
    const std::string folder = root + "/f" + std::to_string(i / kPerFolder);
    if (i % kPerFolder == 0) fs::create_directory(folder);
    const int fd = open((folder + "/file-" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool written = write(fd, "data\n", 5) == 5;
    close(fd);
    if (!written) return false;
  }
  return true;
}

double stage_and_undo(const std::string& tree) {
  const auto start = Clock::now();
  auto staged = tandemix::stage_delete_for_undo({tree});
  const double secs = seconds_since(start);
  const auto* done = std::get_if<tandemix::StagedDelete>(&staged);
  if (!done || done->items.size() != 1 || tandemix::undo_staged_delete(done->items)) {
    std::fprintf(stderr, "staging failed: %s\n", done ? "undo" : std::get<std::string>(staged).c_str());
    std::exit(2);
  }
  return secs;
}

double rm_rf(const std::string& tree) {
  tandemix::ChildRequest request;
  request.program = "/bin/rm";
  request.args = {"-rf", tree};
  const auto start = Clock::now();
  const auto outcome = tandemix::run_child(request);
  const double secs = seconds_since(start);
  if (!outcome.ok() || !outcome.value().succeeded()) {
    std::fprintf(stderr, "rm failed\n");
    std::exit(2);
  }
  return secs;
}

}  // namespace

int main(int argc, char** argv) {
  tandemix::bench::take_no_arguments(argc, "bench_undo_staging");
  const std::string dir = tandemix::bench::make_own_folder("tx-bench-undo");
  fs::create_directories(dir + "/home/.local/share");
  setenv("HOME", (dir + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/home/.local/share").c_str(), 1);
  const std::string staged_tree = dir + "/home/tree", removed_tree = dir + "/home/doomed";
  if (!make_tree(staged_tree)) {
    std::fprintf(stderr, "bench_undo_staging: cannot prepare %s\n", staged_tree.c_str());
    return 2;
  }
  std::vector<double> ours, rm;
  for (int round = 0; round < 3; ++round) {
    if (!make_tree(removed_tree)) return 2;
    ours.push_back(stage_and_undo(staged_tree));
    rm.push_back(rm_rf(removed_tree));
  }
  using tandemix::bench::info;
  info("undo_staging", "tree", std::to_string(kFiles) + " files in " + std::to_string(kFiles / kPerFolder) + " folders");
  info("undo_staging", "rm -rf median", std::to_string(median(rm)) + " s");
  info("undo_staging", "staging median", std::to_string(median(ours)) + " s");
  return tandemix::bench::figure("undo_staging", "ratio staging / rm -rf", median(ours) / median(rm), "", 0.05) ? 0 : 1;
}
