// Staging a folder of 100,000 files for undo against `rm -rf` of the same tree. The tree lies on
// the volume of the undo folder, so staging is one rename; after each staging the folder is moved
// back (undo), and rm removes a fresh copy. Three alternating rounds; prints the median times and
// their ratio (target <= 0.05). Exits 1 when the target is missed.
//
// Usage: bench_undo_staging [folder]   (default /var/tmp/tx-bench-undo; removed afterwards
// unless it was given). HOME and XDG_DATA_HOME are set inside it, so the undo folder is there.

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
  const bool own_folder = argc < 2;
  const std::string dir = own_folder ? "/var/tmp/tx-bench-undo" : argv[1];
  fs::remove_all(dir + "/home");
  fs::create_directories(dir + "/home/.local/share");
  setenv("HOME", (dir + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/home/.local/share").c_str(), 1);
  const std::string staged_tree = dir + "/home/tree", removed_tree = dir + "/home/doomed";
  if (!make_tree(staged_tree)) {
    std::fprintf(stderr, "cannot prepare %s\n", staged_tree.c_str());
    return 2;
  }
  std::vector<double> ours, rm;
  for (int round = 0; round < 3; ++round) {
    if (!make_tree(removed_tree)) return 2;
    ours.push_back(stage_and_undo(staged_tree));
    rm.push_back(rm_rf(removed_tree));
  }
  const double ratio = median(ours) / median(rm);
  if (own_folder) fs::remove_all(dir);
  std::printf("tree: %d files in %d folders\n", kFiles, kFiles / kPerFolder);
  std::printf("rm -rf median:  %.4f s\n", median(rm));
  std::printf("staging median: %.4f s\n", median(ours));
  std::printf("ratio:          %.4f (target <= 0.05)\n", ratio);
  return ratio <= 0.05 ? 0 : 1;
}
