#include "remote/object_storage_ops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "remote/mount_registry.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;

class ObjectStorageOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lock_mount_registry().records().clear();
    add_drive("s3://one", drive_a_);
    add_drive("s3://two", drive_b_);
  }
  void TearDown() override { lock_mount_registry().records().clear(); }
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

TEST_F(ObjectStorageOpsTest, RenamesStayOnOneDriveAndLocalPathsAreNotTheirs) {
  EXPECT_EQ(rename_in_object_storage(tmp_ / "local", drive_a_ + "/x"), std::nullopt);
  const auto across = rename_in_object_storage(drive_a_ + "/x", drive_b_ + "/x");
  ASSERT_TRUE(across && !across->ok());
  EXPECT_EQ(across->error().text(), "Objekt-Speicher kann nur innerhalb desselben Laufwerks umbenannt werden");
  const auto within = rename_in_object_storage(drive_a_ + "/x", drive_a_ + "/y");
  ASSERT_TRUE(within && !within->ok());
  EXPECT_EQ(within->error().text(), "err.objectStorage.secretMissing");
}

TEST_F(ObjectStorageOpsTest, AFolderTimeIsRecordedOnceAndNeverForTheDriveItself) {
  record_object_directory_time(drive_a_ + "/new/sub");
  record_object_directory_time(drive_a_);
  record_object_directory_time(tmp_ / "local");
  const ObjectDirectoryTimes first = load_object_directory_times();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(first.at("s3://one").size(), 1u);
  const std::int64_t when = first.at("s3://one").at("new/sub");
  EXPECT_GT(when, 0);
  std::ofstream(tmp_ / "Tandemix/Remote/object-directory-times.json")
      << R"({"entries":{"s3://one":{"new/sub":7}}})";
  record_object_directory_time(drive_a_ + "/new/sub");
  record_object_directory_time(drive_b_ + "/other");
  const ObjectDirectoryTimes second = load_object_directory_times();
  EXPECT_EQ(second.at("s3://one").at("new/sub"), 7);
  EXPECT_EQ(second.at("s3://two").size(), 1u);
}

}  // namespace
}  // namespace tandemix::remote
