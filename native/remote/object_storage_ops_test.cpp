/*
 * Checks the object-storage file operations against two made-up drives, entered directly in the
 * process-wide mount registry instead of being mounted. The data folder is redirected to a
 * temporary folder, so the remembered folder times and the copy log are real files there, which
 * tests write beforehand or read back afterwards. Paths under either drive folder resolve to that
 * drive's descriptor plus a relative path, and anything else under the temporary folder plays the
 * local path. The drives are registered anew for each test, so what one test records is not seen
 * by the next.
 */
#include "remote/object_storage_ops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "remote/mount_registry.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;

// Member order matters: the temporary folder is built first because the environment override and
// both drive paths are made from it, and it is destroyed last.
class ObjectStorageOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry outlives a single test, so it is emptied before the drives are added and again
    // in TearDown.
    lock_mount_registry().records().clear();
    add_drive("s3://one", drive_a_);
    add_drive("s3://two", drive_b_);
  }
  void TearDown() override { lock_mount_registry().records().clear(); }
  // Registers a folder as a drive without mounting anything. The profile keeps its defaults, S3
  // among them, apart from the id, which here is the whole descriptor.
  void add_drive(const std::string& descriptor, const std::string& folder) {
    fs::create_directories(folder);
    MountRecord record;
    record.mount_path = folder;
    record.descriptor = descriptor;
    record.object_storage = ObjectStorageProfile{};
    record.object_storage->id = descriptor;
    lock_mount_registry().records().push_back(std::move(record));
  }
  test_support::TempFolder tmp_;
  test_support::ScopedEnv data_{"XDG_DATA_HOME", tmp_.path()};
  const std::string drive_a_ = tmp_ / "a", drive_b_ = tmp_ / "b";
};

// A return of none and a failed status mean different things here: none hands the rename back to
// the caller, a failure ends it.
TEST_F(ObjectStorageOpsTest, RenamesStayOnOneDriveAndLocalPathsAreNotTheirs) {
  EXPECT_EQ(rename_in_object_storage(tmp_ / "local", drive_a_ + "/x"), std::nullopt);
  const auto across = rename_in_object_storage(drive_a_ + "/x", drive_b_ + "/x");
  ASSERT_TRUE(across && !across->ok());
  EXPECT_EQ(across->error().text(), "Objekt-Speicher kann nur innerhalb desselben Laufwerks umbenannt werden");
  // Both paths lie on drive a, so the rename passes the drive check and gets as far as needing the
  // secret. None was stored for this profile, and that error proves how far it came.
  const auto within = rename_in_object_storage(drive_a_ + "/x", drive_a_ + "/y");
  ASSERT_TRUE(within && !within->ok());
  EXPECT_EQ(within->error().text(), "err.objectStorage.secretMissing");
}

TEST_F(ObjectStorageOpsTest, AFolderTimeIsRecordedOnceAndNeverForTheDriveItself) {
  record_object_directory_time(drive_a_ + "/new/sub");
  record_object_directory_time(drive_a_);
  record_object_directory_time(tmp_ / "local");
  const ObjectDirectoryTimes first = load_object_directory_times();
  // One drive with one entry: the drive folder and the local path left nothing behind, not even an
  // empty group.
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(first.at("s3://one").size(), 1u);
  const std::int64_t when = first.at("s3://one").at("new/sub");
  EXPECT_GT(when, 0);
  // Plants the recognisable time 7 in the file. The stream is a temporary, so it is flushed and
  // closed at the end of this statement, before the next call reads the file.
  std::ofstream(tmp_ / "Tandemix/Remote/object-directory-times.json")
      << R"({"entries":{"s3://one":{"new/sub":7}}})";
  record_object_directory_time(drive_a_ + "/new/sub");
  record_object_directory_time(drive_b_ + "/other");
  const ObjectDirectoryTimes second = load_object_directory_times();
  // Still 7, so the second recording kept the older time, while the new entry for drive b was
  // added beside it.
  EXPECT_EQ(second.at("s3://one").at("new/sub"), 7);
  EXPECT_EQ(second.at("s3://two").size(), 1u);
}

// Folders are made by commands that run at the same time: none may lose another's time, nor the
// times recorded before.
TEST_F(ObjectStorageOpsTest, FolderTimesRecordedAtOnceAreAllKept) {
  // Recorded before the threads start, to show that their rewrites of the file also keep another
  // drive's entry.
  record_object_directory_time(drive_b_ + "/earlier");
  constexpr int kThreads = 8, kEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes t while earlier threads
    // still run. Names such as "d3-17" are distinct, so 8 threads with 25 folders each must leave
    // 200 entries.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) record_object_directory_time(drive_a_ + "/d" + std::to_string(t) + "-" + std::to_string(i));
    });
  }
  for (auto& thread : threads) thread.join();
  const ObjectDirectoryTimes times = load_object_directory_times();
  // Asks count first, so a lost drive shows as size 0 in a failed expectation instead of an
  // exception from at().
  EXPECT_EQ(times.count("s3://one") ? times.at("s3://one").size() : 0u, std::size_t{kThreads * kEach});
  EXPECT_EQ(times.count("s3://two") ? times.at("s3://two").size() : 0u, 1u);
}

// The path below the drive folder is appended to the container root. A "." piece is dropped and a
// backslash becomes "/", while a ".." piece is refused, even where "/a/../../x" starts by going
// down.
TEST_F(ObjectStorageOpsTest, RclonePathsStayInsideTheContainer) {
  // Gives either the rclone path or the error text, so one table can hold both outcomes.
  const auto path_of = [&](const std::string& path, const std::string& container) {
    ObjectStorageMount mount{"s3://one", drive_a_, path, {}};
    mount.profile.container = container;
    const Result<std::string> made = object_storage_rclone_path(mount);
    return made ? made.value() : made.error().text();
  };
  const struct {
    std::string path, container, expected;
  } cases[] = {
      {drive_a_, "/MyBucket/Photos/", "TANDEMIX:mybucket/Photos"},
      {drive_a_ + "/a/b.txt", "/MyBucket/Photos/", "TANDEMIX:mybucket/Photos/a/b.txt"},
      {drive_a_ + "/a/./b.txt", "bucket", "TANDEMIX:bucket/a/b.txt"},
      {drive_a_ + "/alpha/x", "", "TANDEMIX:/alpha/x"},
      {drive_a_ + "/a\\b", "bucket", "TANDEMIX:bucket/a/b"},
      {drive_a_ + "/a/../../x", "alpha", "Ungültiger Objekt-Speicherpfad"},
      {drive_a_ + "/..", "alpha", "Ungültiger Objekt-Speicherpfad"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_of(c.path, c.container), c.expected) << c.path;
}

TEST_F(ObjectStorageOpsTest, TheCopyLogAppendsOwnerOnlyLines) {
  const std::string log = tmp_ / "Tandemix/Remote/object-storage-copy.log";
  fs::create_directories(tmp_ / "Tandemix/Remote");
  // The log is made beforehand with mode 0644, so the test shows that appending also narrows the
  // mode of an existing file, not just of a new one.
  std::ofstream(log) << "";
  fs::permissions(log, fs::perms(0644));
  append_object_storage_copy_log("first");
  append_object_storage_copy_log("second line");
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms(0600));
  std::ifstream in(log);
  std::string time1, text1, time2, text2;
  in >> time1 >> text1 >> time2;
  // The stream extraction stops before the blank that follows the time, so the rest of the line
  // begins with that blank.
  std::getline(in, text2);
  EXPECT_EQ(text1, "first");
  EXPECT_EQ(text2, " second line");
  EXPECT_GT(std::stoll(time1), 0);
  // The two appends may fall on either side of a full second, hence a difference of up to 1.
  EXPECT_LE(std::stoll(time2) - std::stoll(time1), 1);
}

TEST_F(ObjectStorageOpsTest, TheDeleteRequestChecks) {
  EXPECT_EQ(require_object_storage_mount(std::nullopt).error().text(), "err.remote.notOurs");
  EXPECT_EQ(require_object_storage_mount(find_object_storage_mount(drive_a_ + "/x")).value().descriptor, "s3://one");
  EXPECT_EQ(require_object_storage_path(std::nullopt).error().text(), "Ungültiger Objekt-Speicherpfad");
  EXPECT_EQ(require_object_storage_path(std::string("a/b")).value(), "a/b");

  EXPECT_TRUE(any_path_strictly_below({"/d/x", "/d/a/b"}, "/d/a"));
  EXPECT_FALSE(any_path_strictly_below({"/d/a", "/d/a/"}, "/d/a")) << "the base itself";
  EXPECT_FALSE(any_path_strictly_below({"/d/ab/c"}, "/d/a")) << "a sibling with a longer name";

  // Collecting starts from an empty list, not from none: none means that an earlier path already
  // failed, and it stays none even when the next path lies on a drive.
  std::optional<std::vector<ObjectStorageMount>> collected = std::vector<ObjectStorageMount>{};
  collected = next_object_storage_mount(collected, drive_a_ + "/x");
  collected = next_object_storage_mount(collected, drive_b_ + "/y");
  ASSERT_TRUE(collected);
  ASSERT_EQ(collected->size(), 2u);
  EXPECT_EQ((*collected)[1].descriptor, "s3://two");
  EXPECT_FALSE(next_object_storage_mount(collected, tmp_ / "local"));
  EXPECT_FALSE(next_object_storage_mount(std::nullopt, drive_a_ + "/x"));

  EXPECT_EQ(object_storage_delete_failed_error(IoError::own(IoErrorKind::Other, "fork failed")).error().text(),
            "Objekt-Speicher-Löschen fehlgeschlagen");
  // A process that ran and exited with code 3 is still a value here. Only a run that could not
  // take place is turned into the delete error.
  EXPECT_EQ(object_storage_delete_failed_error(ChildOutcome{ChildEnd::Exited, 3, "o", "e"}).value().code, 3);
}

// An unreadable times file counts as empty: recording still works and leaves a file that can be
// read again, holding just the new entry.
TEST_F(ObjectStorageOpsTest, ABrokenTimesFileIsReplaced) {
  fs::create_directories(tmp_ / "Tandemix/Remote");
  std::ofstream(tmp_ / "Tandemix/Remote/object-directory-times.json") << "{broken";
  record_object_directory_time(drive_a_ + "/made");
  const ObjectDirectoryTimes times = load_object_directory_times();
  ASSERT_EQ(times.size(), 1u);
  EXPECT_EQ(times.at("s3://one").size(), 1u);
  EXPECT_TRUE(times.at("s3://one").count("made"));
}

}  // namespace
}  // namespace tandemix::remote
