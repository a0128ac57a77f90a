#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "volumes/delete_nfs.h"
#include "volumes/delete_test_support.h"
#include "volumes/delete_tree.h"
#include "../../tests/support/chattr.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;
using testing::entries_below;
using testing::exists_no_follow;
using testing::make_files;
using testing::write_file;

enum class Engine { Tree, Nfs };

Status run_engine(Engine engine, const std::string& path, DeleteProgress& progress) {
  return engine == Engine::Tree ? delete_tree_with_retry(path, progress) : delete_nfs_tree(path, progress);
}

class DeleteEngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  DeleteProgress progress() { return DeleteProgress(events_.sink(), "job", cancel_, calls_.calls); }
  test_support::TempFolder tmp_;
  testing::RecordedEvents events_;
  testing::WatchedCalls calls_;
  CancelFlag cancel_;
};

// Every entry is reported once, every folder goes after everything inside it, and links are
// removed without touching what they point to.
TEST_P(DeleteEngineTest, RemovesTheTreeDepthFirstAndLeavesLinkTargetsAlone) {
  const std::string outside = tmp_ / "outside";
  make_files(outside, 2);
  const std::string top = tmp_ / "top";
  make_files(top + "/a/b/c", 3);
  make_files(top + "/a/d", 1);
  write_file(top + "/file");
  fs::create_directory_symlink(outside, top + "/a/link");
  fs::create_symlink(outside + "/f0", top + "/a/b/filelink");
  DeleteProgress run = progress();
  ASSERT_TRUE(run_engine(GetParam(), top, run).ok());
  EXPECT_FALSE(exists_no_follow(top));
  EXPECT_EQ(entries_below(outside), 2u);
  EXPECT_EQ(run.done, 12u);  // 5 folders, 5 files, 2 links
  std::map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < calls_.removals.size(); ++i) position[calls_.removals[i].first] = i;
  for (const auto& [path, index] : position) {
    const std::string parent = fs::path(path).parent_path().string();
    if (position.count(parent)) {
      EXPECT_LT(index, position[parent]) << path << " after its folder";
    }
  }
}

// A folder that becomes a link to a folder outside after it was listed is removed as a link.
TEST_P(DeleteEngineTest, AFolderSwappedForALinkMidRunIsNeverEntered) {
  const std::string outside = tmp_ / "outside";
  make_files(outside, 3);
  const std::string top = tmp_ / "top";
  make_files(top + "/victim", 2);
  write_file(top + "/first");
  bool swapped = false;
  calls_.before_remove = [&](int, const std::string&, bool) {
    if (swapped) return;
    swapped = true;
    fs::rename(top + "/victim", tmp_ / "moved");
    fs::create_directory_symlink(outside, top + "/victim");
  };
  DeleteProgress run = progress();
  (void)run_engine(GetParam(), top, run);  // either order of the listing may fail the folder
  EXPECT_TRUE(swapped);
  EXPECT_EQ(entries_below(outside), 3u);
}

// An entry that another client removes between listing and removal counts as removed.
TEST_P(DeleteEngineTest, AnEntryVanishingBeforeItsRemovalCounts) {
  const std::string top = tmp_ / "top";
  make_files(top, 4);
  calls_.before_remove = [&](int dirfd, const std::string& name, bool folder) {
    if (name == "f2") unlinkat(dirfd, name.c_str(), 0);
  };
  DeleteProgress run = progress();
  ASSERT_TRUE(run_engine(GetParam(), top, run).ok());
  EXPECT_FALSE(exists_no_follow(top));
  EXPECT_EQ(run.done, 5u);
}

TEST_P(DeleteEngineTest, AMissingPathSucceedsAndASetFlagStopsBeforeAnything) {
  DeleteProgress run = progress();
  EXPECT_TRUE(run_engine(GetParam(), tmp_ / "missing", run).ok());
  const std::string top = tmp_ / "top";
  make_files(top, 3);
  cancel_.cancel();
  const Status stopped = run_engine(GetParam(), top, run);
  ASSERT_FALSE(stopped.ok());
  EXPECT_TRUE(is_delete_cancelled(stopped.error()));
  EXPECT_EQ(entries_below(top), 3u);
}

// Other file systems inside the tree are never emptied: a tmpfs on a subfolder and a bind mount
// of a folder outside keep their contents; the run ends busy.
TEST_P(DeleteEngineTest, MountsInsideTheTreeSurviveAndEndTheRunBusy) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string outside = tmp_ / "outside";
  make_files(outside, 2);
  const std::string top = tmp_ / "top";
  make_files(top + "/tmpfs", 0);
  make_files(top + "/bound", 0);
  make_files(top + "/plain", 3);
  ASSERT_EQ(mount("none", (top + "/tmpfs").c_str(), "tmpfs", 0, "size=1m"), 0);
  write_file(top + "/tmpfs/kept");
  ASSERT_EQ(mount(outside.c_str(), (top + "/bound").c_str(), nullptr, MS_BIND, nullptr), 0);
  DeleteProgress run = progress();
  const Status result = run_engine(GetParam(), top, run);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(exists_no_follow(top + "/tmpfs/kept"));
  EXPECT_EQ(entries_below(outside), 2u);
  if (GetParam() == Engine::Tree) {
    EXPECT_EQ(delete_error_text(top, result.error()), "NETWORK_BUSY\x1f" + top);
  } else {
    const std::string text = delete_error_text(top, result.error());
    EXPECT_TRUE(text == top + ": " + top + "/tmpfs: Device or resource busy (os error 16)" ||
                text == top + ": " + top + "/bound: Device or resource busy (os error 16)")
        << text;
  }
  umount2((top + "/tmpfs").c_str(), MNT_DETACH);
  umount2((top + "/bound").c_str(), MNT_DETACH);
}

// A file held busy by a bind mount over it is retried until it is released.
TEST_P(DeleteEngineTest, ABusyFileReleasedWithinTheRetriesIsRemoved) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string top = tmp_ / "top";
  make_files(top, 3);
  write_file(tmp_ / "other");
  const std::string busy = top + "/f1";
  ASSERT_EQ(mount((tmp_ / "other").c_str(), busy.c_str(), nullptr, MS_BIND, nullptr), 0);
  calls_.on_sleep = [&](std::chrono::milliseconds) {
    if (calls_.slept_ms >= 400) umount2(busy.c_str(), MNT_DETACH);
  };
  DeleteProgress run = progress();
  ASSERT_TRUE(run_engine(GetParam(), top, run).ok());
  EXPECT_FALSE(exists_no_follow(top));
  EXPECT_GE(calls_.slept_ms.load(), 400);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, DeleteEngineTest, ::testing::Values(Engine::Tree, Engine::Nfs),
                         [](const auto& info) { return info.param == Engine::Tree ? "Tree" : "Nfs"; });

class NfsEngineTest : public DeleteEngineTest {};

TEST_F(NfsEngineTest, WorkersPerFolderFollowTheNumberOfFiles) {
  const struct {
    int files;
    std::uint64_t workers;
  } cases[] = {{1, 0}, {3, 3}, {1000, 8}};
  for (const auto& c : cases) {
    const std::string top = tmp_ / ("top" + std::to_string(c.files));
    make_files(top, c.files);
    DeleteProgress run = progress();
    ASSERT_TRUE(delete_nfs_tree(top, run).ok());
    EXPECT_EQ(run.workers_started, c.workers) << c.files;
    EXPECT_EQ(run.done, static_cast<std::uint64_t>(c.files) + 1) << c.files;
    EXPECT_FALSE(exists_no_follow(top));
  }
}

// The first failure stops the other workers from taking new files; the error names the file
// and is no busy marker.
TEST_F(NfsEngineTest, AFileThatCannotBeRemovedStopsTheWorkersAndIsNamed) {
  const std::string top = tmp_ / "top";
  make_files(top, 200);
  // The first file of the listing is the first one handed out.
  const std::string stuck = fs::directory_iterator(top)->path().string();
  if (!test_support::chattr("+i", stuck)) GTEST_SKIP() << "chattr +i is not available here";
  // The failing worker raises the stop right after its removal fails; under load it can be held
  // off the processor meanwhile. Other removals that begin after the stuck one wait long enough
  // for the stop to be raised, so that the count below measures the engine, not the scheduler.
  const std::string stuck_name = fs::path(stuck).filename().string();
  std::atomic<bool> stuck_begun{false};
  calls_.before_remove = [&](int, const std::string& name, bool) {
    if (name == stuck_name) {
      stuck_begun = true;
    } else if (stuck_begun) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  };
  DeleteProgress run = progress();
  const Status result = delete_nfs_tree(top, run);
  test_support::chattr("-i", stuck);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(delete_error_text(top, result.error()),
            top + ": " + stuck + ": Operation not permitted (os error 1)");
  EXPECT_TRUE(exists_no_follow(stuck));
  // After the failure each of the 7 other workers removes at most the file it already held.
  std::size_t failed_at = 0;
  while (failed_at < calls_.removals.size() && calls_.removals[failed_at].first != stuck) ++failed_at;
  ASSERT_LT(failed_at, calls_.removals.size());
  EXPECT_LE(calls_.removals.size() - failed_at - 1, 7u);
  EXPECT_EQ(run.done, calls_.removals.size() - 1);
}

// A cancel while a worker waits out a busy file ends the run within a step of the wait, and
// nothing is removed after the answer.
TEST_F(NfsEngineTest, CancelWhileAWorkerWaitsOutABusyFileEndsTheRun) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string top = tmp_ / "top";
  make_files(top, 2);
  write_file(tmp_ / "other");
  ASSERT_EQ(mount((tmp_ / "other").c_str(), (top + "/f0").c_str(), nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(mount((tmp_ / "other").c_str(), (top + "/f1").c_str(), nullptr, MS_BIND, nullptr), 0);
  calls_.on_sleep = [&](std::chrono::milliseconds) { cancel_.cancel(); };
  DeleteProgress run = progress();
  const Status result = delete_nfs_tree(top, run);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(is_delete_cancelled(result.error()));
  EXPECT_LE(calls_.slept_ms.load(), 100);  // one 50 ms step per worker at most
  const std::size_t left = entries_below(top);
  sleep(2);
  EXPECT_EQ(entries_below(top), left);
  EXPECT_TRUE(exists_no_follow(top));
  umount2((top + "/f0").c_str(), MNT_DETACH);
  umount2((top + "/f1").c_str(), MNT_DETACH);
}

// Folders a0..a9, each holding b0..b9 with five files apiece: many small folders, as in a
// source tree or a mail store.
void make_bushy_tree(const std::string& top) {
  for (int a = 0; a < 10; ++a) {
    for (int b = 0; b < 10; ++b) make_files(top + "/a" + std::to_string(a) + "/b" + std::to_string(b), 5);
  }
}

// The run keeps one small set of workers for all its folders and requested paths, instead of
// starting threads for every folder.
TEST_F(NfsEngineTest, WorkersAreStartedOnceAndReusedForEveryFolderOfTheRun) {
  const std::string bushy = tmp_ / "bushy";
  make_bushy_tree(bushy);
  const std::string wide = tmp_ / "wide";
  make_files(wide, 20);
  std::mutex mu;
  std::set<pid_t> removing_threads;
  calls_.before_remove = [&](int, const std::string&, bool) {
    std::lock_guard<std::mutex> lock(mu);
    removing_threads.insert(gettid());
  };
  DeleteProgress run = progress();
  ASSERT_TRUE(delete_nfs_tree(bushy, run).ok());
  EXPECT_EQ(run.workers_started, 5u);
  ASSERT_TRUE(delete_nfs_tree(wide, run).ok());
  EXPECT_EQ(run.workers_started, 8u);
  EXPECT_LE(removing_threads.size(), 9u);  // the workers and the run's own thread
  EXPECT_FALSE(exists_no_follow(bushy));
  EXPECT_FALSE(exists_no_follow(wide));
  EXPECT_EQ(run.done, 10u * 10u * 5u + 10u * 10u + 10u + 1u + 20u + 1u);
}

// With workers that have already served other folders, a failure or a cancel deep in the tree
// still ends the run at once with the same answer, and nothing is removed after it returns.
TEST_F(NfsEngineTest, AFailureOrACancelDeepInATreeEndsTheRunWithReusedWorkers) {
  const std::string top = tmp_ / "top";
  const std::string stuck = top + "/a2/b7/f3";
  const auto system_remove = calls_.calls.remove_at;
  calls_.calls.remove_at = [&](int dirfd, const char* name, bool folder) {
    if (testing::folder_path(dirfd) + "/" + name == stuck) {
      errno = EACCES;
      return -1;
    }
    return system_remove(dirfd, name, folder);
  };
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "failure");
    fs::remove_all(top);
    make_bushy_tree(top);
    cancel_ = CancelFlag();
    std::atomic<int> removals{0};
    std::atomic<int> after_cancel{0};
    calls_.before_remove = [&](int, const std::string&, bool) {
      if (cancel_.is_cancelled()) ++after_cancel;
      if (cancel && ++removals == 200) cancel_.cancel();
    };
    std::size_t left = 0;
    {
      DeleteProgress run = progress();
      const Status result = delete_nfs_tree(top, run);
      ASSERT_FALSE(result.ok());
      if (cancel) {
        EXPECT_TRUE(is_delete_cancelled(result.error()));
        EXPECT_LE(after_cancel.load(), 7);  // each other worker at most finishes the file it held
      } else {
        EXPECT_EQ(delete_error_text(top, result.error()), top + ": " + stuck + ": Permission denied (os error 13)");
        EXPECT_TRUE(exists_no_follow(stuck));
      }
      EXPECT_GT(run.workers_started, 0u);
      EXPECT_LE(run.workers_started, 5u);
      left = entries_below(top);
      EXPECT_GT(left, 0u);
    }
    usleep(200'000);
    EXPECT_EQ(entries_below(top), left);
  }
  calls_.calls.remove_at = system_remove;
}

class TreeEngineTest : public DeleteEngineTest {};

// A folder that gains entries while it is emptied is read again: what appeared in rounds 1 and
// 2 goes in round 3.
TEST_F(TreeEngineTest, AFolderGainingEntriesIsReadAgainUpToThreeRounds) {
  const std::string top = tmp_ / "top";
  make_files(top, 2);
  int folder_attempts = 0;
  calls_.before_remove = [&](int, const std::string& name, bool folder) {
    if (!folder || name != "top") return;
    ++folder_attempts;
    if (folder_attempts == 1 || folder_attempts == 6) write_file(top + "/new" + std::to_string(folder_attempts));
  };
  DeleteProgress run = progress();
  ASSERT_TRUE(delete_tree_with_retry(top, run).ok());
  EXPECT_FALSE(exists_no_follow(top));
  EXPECT_EQ(folder_attempts, 11);
  EXPECT_EQ(calls_.slept_ms.load(), 2 * (150 + 300 + 600 + 1200) + 2 * 400);
}

TEST_F(TreeEngineTest, AFolderThatStaysNotEmptyEndsBusyAfterThreeRounds) {
  const std::string top = tmp_ / "top";
  make_files(top, 1);
  int n = 0;
  calls_.before_remove = [&](int, const std::string& name, bool folder) {
    if (folder && name == "top") write_file(top + "/again" + std::to_string(++n));
  };
  DeleteProgress run = progress();
  const Status result = delete_tree_with_retry(top, run);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(delete_error_text(top, result.error()), "NETWORK_BUSY\x1f" + top);
  EXPECT_EQ(n, 15);
}

}  // namespace
}  // namespace tandemix::volumes
