// A copy or move killed with SIGKILL at chosen points of its work, in a child process: no file
// under its final name differs from its source, a move's source is whole, and the next start's
// sweep removes the dead process's temporary files and nothing else.

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/path_functions.h"
#include "jobs/copy_journal.h"
#include "jobs/copy_routes.h"
#include "jobs/copy_test_util.h"
#include "jobs/file_calls.h"
#include "jobs/run_copy_job.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using copy_test::read_file;
using copy_test::write_file;

// Where the child dies: after the n-th call of one kind.
enum class Point { Data, Times, Sync };

struct KillAt {
  Point point;
  int nth;
};

// The system's calls, except that the n-th call of the chosen kind ends the process with
// SIGKILL once it has done its work (data written, times set, file synced).
// Where the file system offers unnamed files, a file is written unnamed and linked when complete;
// elsewhere under a named temporary sibling.
enum class Way { Unnamed, Named };

FileCalls calls_killed_at(KillAt at, Way way) {
  static std::atomic<int> count{0};
  count = 0;
  const auto after = [at](Point point, auto result) {
    if (point == at.point && result >= 0 && ++count == at.nth) raise(SIGKILL);
    return result;
  };
  FileCalls calls = way == Way::Named ? copy_test::without_unnamed_files(system_file_calls()) : system_file_calls();
  calls.copy_file_range = [after, real = calls.copy_file_range](int in, int out, size_t n) {
    const ssize_t done = real(in, out, n);
    return done > 0 ? after(Point::Data, done) : done;
  };
  calls.write = [after, real = calls.write](int fd, const void* data, size_t n) {
    return after(Point::Data, real(fd, data, n));
  };
  calls.futimens = [after, real = calls.futimens](int fd, const timespec times[2]) {
    return after(Point::Times, real(fd, times));
  };
  calls.fsync = [after, real = calls.fsync](int fd) { return after(Point::Sync, real(fd)); };
  return calls;
}

// What each file holds, made from its name: every check can say what a complete file is.
std::string content_of(const std::string& name, std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t state = static_cast<std::uint32_t>(std::hash<std::string>{}(name));
  for (char& c : out) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return out;
}

class CopyCrashTest : public ::testing::Test {
 protected:
  // name below the source -> size
  using Tree = std::map<std::string, std::size_t>;

  void make_source(const Tree& tree) {
    for (const auto& [name, size] : tree) {
      fs::create_directories(fs::path(src_ + "/" + name).parent_path());
      write_file(src_ + "/" + name, content_of(name, size));
    }
  }

  // Runs the job in a child that records its journal entry and is killed at `at`; answers the
  // child's pid once it is dead.
  pid_t run_killed(JobKind kind, const std::string& from, const std::string& to, KillAt at, Way way = Way::Unnamed) {
    const pid_t child = fork();
    if (child == 0) {
      ScopedFileCalls killing(calls_killed_at(at, way));
      const CopyJob job{"crash", kind, {{from, to, false}}, std::nullopt};
      const CopyJournalEntry entry(journal_, destination_roots(job));
      static const CopyRoutes routes;
      run_copy_job(job, CancelFlag(), [](const JobProgress&) {}, routes);
      _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the kill point was never reached";
    return child;
  }

  // Every regular file below `folder`: its path below it -> its bytes.
  static std::map<std::string, std::string> files_below(const std::string& folder) {
    std::map<std::string, std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) out[fs::relative(entry.path(), folder).string()] = read_file(entry.path());
    }
    return out;
  }

  // No file under a name of the source differs from the source's file; every other file is a
  // temporary file of the dead child. Answers how many of those there are.
  int check_destination(const Tree& tree, const std::string& copy, pid_t child) {
    int temporary = 0;
    for (const auto& [path, bytes] : files_below(copy)) {
      const std::string name = fs::path(path).filename();
      if (internal_temp_pid(name) == static_cast<std::uint32_t>(child)) {
        ++temporary;
        continue;
      }
      const auto source = tree.find(path);
      if (source == tree.end()) {
        ADD_FAILURE() << "a file the source does not have: " << path;
      } else if (bytes != content_of(path, source->second)) {
        ADD_FAILURE() << path << " is there with " << bytes.size() << " of " << source->second << " bytes";
      }
    }
    return temporary;
  }

  void expect_source_whole(const Tree& tree) {
    for (const auto& [name, size] : tree) {
      const std::string bytes = read_file(src_ + "/" + name);
      EXPECT_TRUE(bytes == content_of(name, size)) << "source " << name << " has " << bytes.size() << " of " << size << " bytes";
    }
  }

  // Beside the child's leftovers: a user's file, a temporary file of this (running) process and
  // one of a dead process the journal does not know. The sweep takes only the child's.
  void expect_sweep_takes_only_the_childs(const std::string& folder, pid_t child, int left_over) {
    const std::string ours = "." + std::string("k.tandemix-") + std::to_string(getpid()) + "-0.inprogress";
    const std::string unknown = ".k.tandemix-" + std::to_string(child) + "0-0.inprogress";
    for (const std::string& name : {std::string("x.inprogress"), ours, unknown}) write_file(folder + "/" + name, "keep");
    const JournalSweep swept = sweep_copy_journal(journal_);
    EXPECT_EQ(swept.entries_removed, 1u);
    EXPECT_EQ(swept.files_removed, static_cast<std::size_t>(left_over));
    EXPECT_FALSE(swept.cut_short);
    for (const auto& [path, bytes] : files_below(folder)) {
      EXPECT_NE(internal_temp_pid(fs::path(path).filename().string()), static_cast<std::uint32_t>(child)) << path;
    }
    for (const std::string& name : {std::string("x.inprogress"), ours, unknown}) {
      EXPECT_EQ(read_file(folder + "/" + name), "keep") << name;
    }
    EXPECT_TRUE(fs::is_empty(journal_)) << "the entry of the dead process stays";
  }

  testing::ScratchDir scratch_;
  const std::string src_ = scratch_ / "src";
  const std::string journal_ = scratch_ / "journal";
};

// Killed while writing, the file is nowhere under its name: unnamed, it is gone with the process;
// named, a temporary sibling of the dead process stays for the next start's sweep.
const struct {
  Way way;
  const char* what;
  int left;  // temporary files the dead process leaves
} kWays[] = {{Way::Unnamed, "unnamed", 0}, {Way::Named, "named sibling", 1}};

TEST_F(CopyCrashTest, OneBigFileKilledMidwayNeverAppearsPartly) {
  const Tree tree{{"big.bin", std::size_t{48} << 20}};
  make_source(tree);
  for (const auto& w : kWays) {
    SCOPED_TRACE(w.what);
    const std::string folder = scratch_ / ("out " + std::string(w.what));
    fs::create_directory(folder);
    const pid_t child = run_killed(JobKind::Copy, src_ + "/big.bin", folder + "/big.bin", {Point::Data, 3}, w.way);
    const int left = check_destination(tree, folder, child);
    EXPECT_EQ(left, w.left);
    EXPECT_FALSE(fs::exists(folder + "/big.bin"));
    expect_sweep_takes_only_the_childs(folder, child, left);
  }
}

TEST_F(CopyCrashTest, AFolderOfSmallFilesKilledAtSeveralPoints) {
  Tree tree;
  for (int i = 0; i < 240; ++i) tree["d" + std::to_string(i % 3) + "/f" + std::to_string(i)] = 1000 + 37 * i;
  make_source(tree);
  for (const auto& w : kWays) {
    for (const KillAt at : {KillAt{Point::Data, 1}, KillAt{Point::Data, 120}, KillAt{Point::Times, 1},
                            KillAt{Point::Times, 200}}) {
      SCOPED_TRACE(std::string(w.what) + " " + std::to_string(static_cast<int>(at.point)) + " #" + std::to_string(at.nth));
      const std::string copy = scratch_ / ("copy-" + std::string(w.what) + "-" + std::to_string(static_cast<int>(at.point)) +
                                           "-" + std::to_string(at.nth));
      const pid_t child = run_killed(JobKind::Copy, src_, copy, at, w.way);
      const int left = check_destination(tree, copy, child);
      EXPECT_EQ(left, w.left) << "only the file being written can be a temporary file";
      expect_sweep_takes_only_the_childs(copy, child, left);
    }
  }
}

TEST_F(CopyCrashTest, ALongNameKilledMidwayLeavesOnlyTheShortenedSibling) {
  const std::string name(255, 'L');
  const Tree tree{{name, std::size_t{24} << 20}};
  make_source(tree);
  for (const auto& w : kWays) {
    SCOPED_TRACE(w.what);
    const std::string folder = scratch_ / ("out " + std::string(w.what));
    fs::create_directory(folder);
    const pid_t child = run_killed(JobKind::Copy, src_ + "/" + name, folder + "/" + name, {Point::Data, 2}, w.way);
    const int left = check_destination(tree, folder, child);
    EXPECT_EQ(left, w.left);
    EXPECT_FALSE(fs::exists(folder + "/" + name));
    expect_sweep_takes_only_the_childs(folder, child, left);
  }
}

// Onto a tmpfs: the move copies, syncs and only then removes the source.
TEST_F(CopyCrashTest, AMoveToAnotherFileSystemKeepsItsSourceWhole) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  Tree tree;
  for (int i = 0; i < 60; ++i) tree["d" + std::to_string(i % 2) + "/f" + std::to_string(i)] = 3000 + 11 * i;
  tree["big.bin"] = std::size_t{20} << 20;
  make_source(tree);
  const std::string other = scratch_ / "other";
  fs::create_directory(other);
  ASSERT_EQ(mount("tmpfs", other.c_str(), "tmpfs", 0, "size=256m"), 0) << errno;
  for (const KillAt at : {KillAt{Point::Data, 2}, KillAt{Point::Data, 40}, KillAt{Point::Times, 30},
                          KillAt{Point::Sync, 1}, KillAt{Point::Sync, 50}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(at.point)) + " #" + std::to_string(at.nth));
    const std::string moved = other + "/moved-" + std::to_string(static_cast<int>(at.point)) + "-" + std::to_string(at.nth);
    const pid_t child = run_killed(JobKind::Move, src_, moved, at);
    expect_source_whole(tree);
    const int left = check_destination(tree, moved, child);
    EXPECT_LE(left, 1);
    expect_sweep_takes_only_the_childs(moved, child, left);
  }
  umount2(other.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandemix
