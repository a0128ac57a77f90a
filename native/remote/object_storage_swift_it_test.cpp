// Swift drives against a one-node Swift cluster on 127.0.0.1 (temporary auth v1 through the
// profile's identity path) with the real rclone: registration, listing, renames and removal,
// the sign-in failures, and an S3 profile with a wrong secret against the cluster's S3 side.
#include <filesystem>

#include <gtest/gtest.h>

#include "remote/mount_registry.h"
#include "remote/mount_remote.h"
#include "remote/object_storage_lookup.h"
#include "remote/object_storage_ops.h"
#include "remote/object_storage_test_support.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_of(const std::vector<RemoteEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name + (e.is_dir ? "/" : ""));
  return names;
}

std::string error_of(const Result<std::string>& r) { return r ? "mounted " + r.value() : r.error().text(); }

class SwiftDriveTest : public testing::ObjectStorageTest {};

TEST_F(SwiftDriveTest, ADriveListsRenamesAndDisconnects) {
  TX_RERUN_IN_KEYRING_SESSION();
  start_swift({"alpha", "beta"});
  put("alpha/b.txt", "0123456789");
  put("alpha/dir/inner.txt", "x");
  const std::string drive = mount();
  ASSERT_FALSE(drive.empty());
  EXPECT_EQ(copy_mount_records().at(0).descriptor, "swift://p1");
  EXPECT_TRUE(fs::is_empty(drive));

  const auto listed = list_object_storage_dir(drive);
  ASSERT_TRUE(listed && listed->ok()) << (listed ? listed->error().text() : "");
  ASSERT_EQ(names_of(listed->value()), (std::vector<std::string>{"b.txt", "dir/"}));
  EXPECT_EQ(listed->value()[0].size, 10u);
  EXPECT_GT(listed->value()[0].mtime, 0);
  EXPECT_EQ(object_storage_path_exists(drive + "/dir/inner.txt")->value(), true);
  EXPECT_EQ(object_storage_path_exists(drive + "/none.txt")->value(), false);

  const auto renamed = rename_in_object_storage(drive + "/b.txt", drive + "/renamed.txt");
  ASSERT_TRUE(renamed && renamed->ok()) << (renamed ? renamed->error().text() : "not on the drive");
  EXPECT_EQ(cat("alpha/renamed.txt"), "0123456789");
  EXPECT_EQ(object_storage_path_exists(drive + "/b.txt")->value(), false);
  ASSERT_TRUE(rename_in_object_storage(drive + "/dir", drive + "/moved")->ok());
  EXPECT_EQ(cat("alpha/moved/inner.txt"), "x");
  EXPECT_EQ(rclone({"lsf", "-R", "TANDEMIX:alpha/dir"}).out, "");

  // An empty container shows the account's containers as folders.
  const std::string account = mount("");
  EXPECT_EQ(names_of(list_object_storage_dir(account)->value()), (std::vector<std::string>{"alpha/", "beta/"}));

  ASSERT_TRUE(unmount_remote(drive));
  EXPECT_FALSE(fs::exists(drive));
  EXPECT_FALSE(find_object_storage_mount(drive));
  EXPECT_EQ(copy_mount_records().size(), 1u);
  EXPECT_EQ(cat("alpha/renamed.txt"), "0123456789") << "disconnecting leaves the storage alone";
}

// What the registration answers for each failure, and that none leaves a folder or a record.
TEST_F(SwiftDriveTest, SignInFailuresGiveTheirOwnErrors) {
  TX_RERUN_IN_KEYRING_SESSION();
  start_swift();
  test_support::ScopedEnv quick("RCLONE_LOW_LEVEL_RETRIES", "1");
  ObjectStorageProfile unreachable = profile();
  unreachable.endpoint = "http://127.0.0.1:" + std::to_string(test_support::free_tcp_port());
  ObjectStorageProfile s3 = profile();
  s3.protocol = ObjectStorageProtocol::S3;
  s3.access_key = test_support::kSwiftUser;
  s3.region = "us-east-1";
  struct Case {
    const char* what;
    ObjectStorageProfile profile;
    std::string secret;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"wrong password", profile(), "not-the-password", "err.remote.auth"},
      {"unknown user", [&] { auto p = profile(); p.username = "test:nobody"; return p; }(), secret(), "err.remote.auth"},
      {"nothing listens", unreachable, secret(), "err.remote.unreachable"},
      {"S3 with a wrong secret", s3, "not-the-password", "err.objectStorage.signature"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(mount_object_storage_profile(c.profile, c.secret)), c.error) << c.what;
  }
  EXPECT_TRUE(copy_mount_records().empty());
  EXPECT_TRUE(drive_folders().empty());

  // The same S3 profile with the right secret reaches the container the Swift side made.
  const auto through_s3 = mount_object_storage_profile(s3, secret());
  ASSERT_TRUE(through_s3) << through_s3.error().text();
  EXPECT_EQ(copy_mount_records().at(0).descriptor, "s3://p1");
}

}  // namespace
}  // namespace tandemix::remote
