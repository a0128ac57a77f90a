// Object-storage drives against s3rver on 127.0.0.1 with the real rclone behind a recording
// wrapper: registration, listing and status, and the file operations.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "../../tests/support/loopback_servers.h"
#include "remote/mount_registry.h"
#include "remote/object_storage_lookup.h"
#include "remote/object_storage_ops.h"
#include "remote/object_storage_test_support.h"
#include "remote/remote_mounts.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;
using testing::read_text;

// Checks drives that are plain local folders with a mount record, where listings, status questions
// and file operations become rclone calls. A test usually starts the server, places objects with
// put(), registers the drive with mount(), runs the operation and then reads the storage directly
// with cat() or rclone(). rclone_calls() shows which calls the code under test made. Lookups by
// path answer nothing for a path on no such drive, so many checks ask first whether there is an
// answer and then whether it is a success.
std::vector<std::string> names_of(const std::vector<RemoteEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name + (e.is_dir ? "/" : ""));
  return names;
}

class ObjectStorageDriveTest : public testing::ObjectStorageTest {};

TEST_F(ObjectStorageDriveTest, RegistrationProbesOnceAndAddsAnEmptyFolderWithItsRecord) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  test_support::ScopedEnv ca("AWS_CA_BUNDLE", tmp_ / "no-such-bundle.pem");
  test_support::ScopedEnv inherited("RCLONE_CONFIG_TANDEMIX_REGION", "elsewhere");
  // Only listed names are recorded, so AWS_CA_BUNDLE has to be here for its absence from the
  // recorded environment to prove anything. The list must be set before mount() makes the call.
  std::vector<std::string> names = {"RCLONE_CONFIG", "AWS_CA_BUNDLE"};
  const EnvPairs expected_env = build_object_storage_rclone_env(profile(), "S3RVER");
  for (const auto& [name, value] : expected_env) names.push_back(name);
  record_rclone_env(names);

  const std::string folder = mount();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder, volumes() + "/Photos");
  EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder));
  const auto records = copy_mount_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].descriptor, "s3://p1");
  EXPECT_EQ(records[0].label, "Photos");
  EXPECT_EQ(records[0].home_path, folder);
  EXPECT_EQ(records[0].object_storage, profile());
  EXPECT_EQ(records[0].log_path, support() + "/mount-Photos.log");
  EXPECT_TRUE(fs::exists(records[0].log_path));
  EXPECT_EQ(read_text(records[0].log_path), "");
  const auto listed = list_remote_mounts();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path, folder);

  // The probe is the only call: no rclone mount process follows it. It lists the container with
  // short timeouts and a single try, so a bad endpoint is reported soon.
  const auto calls = rclone_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"lsd", "--contimeout", "10s", "--timeout", "20s", "--retries",
                                                     "1", "TANDEMIX:alpha"}));
  std::map<std::string, std::string> env = {{"RCLONE_CONFIG", ""}};
  for (const auto& [name, value] : expected_env) env[name] = value;
  EXPECT_EQ(calls[0].env, env) << "AWS_CA_BUNDLE dropped, the inherited TANDEMIX setting replaced";
}

TEST_F(ObjectStorageDriveTest, AFailedRegistrationLeavesNoFolderAndNoRecord) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  // Keeps rclone from repeating a refused connection many times, which would only slow the test.
  test_support::ScopedEnv quick("RCLONE_LOW_LEVEL_RETRIES", "1");
  // An unexpected success becomes text too, so the comparison fails and shows the folder instead
  // of reading an error that does not exist.
  const auto error_of = [](const Result<std::string>& r) { return r ? "mounted " + r.value() : r.error().text(); };
  ObjectStorageProfile closed = profile();
  // A port that was just found free has no listener, so the connection is refused.
  closed.endpoint = "http://127.0.0.1:" + std::to_string(test_support::free_tcp_port());
  EXPECT_EQ(error_of(mount_object_storage_profile(closed, "S3RVER")), "err.remote.unreachable");

  ObjectStorageProfile unnamed = profile();
  unnamed.name = " ... ";  // nothing usable remains of it
  const size_t before = rclone_calls().size();
  EXPECT_EQ(error_of(mount_object_storage_profile(unnamed, "S3RVER")), "err.remote.label");
  EXPECT_EQ(rclone_calls().size(), before) << "refused before the probe";

  // The server does answer here, so the error is not unreachable; an unknown access key ends in
  // the general mountFailed, unlike the signature error below.
  ObjectStorageProfile unknown_key = profile();
  unknown_key.access_key = "NOBODY";
  EXPECT_EQ(error_of(mount_object_storage_profile(unknown_key, "S3RVER")), "err.remote.mountFailed");

  // s3rver checks no signatures; its recorded answer to a wrong secret comes from a fake.
  fakes::FakeProgram fake(tmp_ / "bin", "fake-rclone");
  fake.set_error("2026/01/01 ERROR : : error listing: SignatureDoesNotMatch: The request signature we calculated "
                 "does not match the signature you provided. Check your key and signing method.\n");
  fake.set_status(1);
  {
    // The override lasts only for this block, so the fake stands in for rclone in this one call.
    ScopedProgramOverride signing(Program::Rclone, fake.path());
    EXPECT_EQ(error_of(mount_object_storage_profile(profile(), "wrong")), "err.objectStorage.signature");
  }
  // Checked once after all the refusals, so a leftover of any of them would show here.
  EXPECT_TRUE(copy_mount_records().empty());
  EXPECT_TRUE(drive_folders().empty());
}

TEST_F(ObjectStorageDriveTest, TwoRegistrationsMakeTwoFoldersAndTheFirstIsFound) {
  TX_RERUN_IN_KEYRING_SESSION();
  start({"alpha", "beta"});
  const std::string first = mount();
  const std::string second = mount("");
  // Both profiles carry the name Photos; the second gets a number instead of sharing the first
  // one's folder.
  EXPECT_EQ(second, volumes() + "/Photos 2");
  // Nothing named x was put on the storage: the lookup goes by the path alone and answers the
  // drive that holds it.
  const auto found = find_object_storage_mount(first + "/x");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->mount_path, first);
  EXPECT_EQ(found->profile.container, "alpha");
  // An empty container shows every bucket as a folder.
  const auto buckets = list_object_storage_dir(second);
  ASSERT_TRUE(buckets && buckets->ok()) << (buckets ? buckets->error().text() : "");
  EXPECT_EQ(names_of(buckets->value()), (std::vector<std::string>{"alpha/", "beta/"}));
}

TEST_F(ObjectStorageDriveTest, ListingStatusAndExistenceAskTheStorage) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  put("alpha/b.txt", "0123456789");
  // No folder is made for this object; the listing must derive "a/" from the object's name and
  // show only the direct children of the root.
  put("alpha/a/inner.txt", "x");
  const std::string drive = mount();
  const auto listed = list_object_storage_dir(drive);
  ASSERT_TRUE(listed && listed->ok()) << (listed ? listed->error().text() : "");
  ASSERT_EQ(names_of(listed->value()), (std::vector<std::string>{"a/", "b.txt"}));
  EXPECT_EQ(listed->value()[1].size, 10u);
  EXPECT_EQ(listed->value()[1].path, drive + "/b.txt");
  EXPECT_GT(listed->value()[1].mtime, 0);
  EXPECT_EQ(listed->value()[0].size, 0u) << "a folder's -1";

  const size_t before = rclone_calls().size();
  EXPECT_EQ(object_storage_path_exists(drive)->value(), true);
  EXPECT_EQ(rclone_calls().size(), before) << "the drive folder always exists";
  // The answer has three layers: whether the path is on a drive, whether the question succeeded,
  // and whether there is an entry. The drive's root is on the drive and gives no error, but has no
  // entry of its own.
  EXPECT_EQ(stat_object_storage_path(drive)->value(), std::nullopt);
  EXPECT_EQ(object_storage_path_exists(drive + "/b.txt")->value(), true);
  EXPECT_EQ(object_storage_path_exists(drive + "/a/inner.txt")->value(), true);
  EXPECT_EQ(object_storage_path_exists(drive + "/c.txt")->value(), false);
  const auto folder = stat_object_storage_path(drive + "/a");
  ASSERT_TRUE(folder && folder->ok() && folder->value());
  EXPECT_TRUE(folder->value()->is_dir);
  // True means a folder; a file and a missing path both answer false, so this cannot serve as a
  // test of existence.
  EXPECT_EQ(object_storage_entry_stat(drive + "/a")->value(), true);
  EXPECT_EQ(object_storage_entry_stat(drive + "/b.txt")->value(), false);
  EXPECT_EQ(object_storage_entry_stat(drive + "/none")->value(), false);
  // A path outside the drives gets no answer at all, which is different from the answer false.
  EXPECT_FALSE(object_storage_path_exists(tmp_ / "local"));

  // A leftover folder beside the drive is local.
  fs::create_directories(volumes() + "/Leftover");
  EXPECT_FALSE(list_object_storage_dir(volumes() + "/Leftover"));

  server_->stop();
  test_support::ScopedEnv quick("RCLONE_LOW_LEVEL_RETRIES", "1");
  // With the server gone the path still belongs to the drive, so the answer is an error and not
  // the empty one that a local path gets.
  const auto failed = list_object_storage_dir(drive);
  ASSERT_TRUE(failed && !failed->ok());
  EXPECT_EQ(failed->error().text().rfind("Objekt-Speicher-Anfrage fehlgeschlagen: ", 0), 0u) << failed->error().text();
  // S3RVER is the secret that these tests pass when mounting; it must not turn up in a message.
  EXPECT_EQ(failed->error().text().find("S3RVER"), std::string::npos);
}

TEST_F(ObjectStorageDriveTest, FilesAndFoldersAreMadeAndRenamedOnTheStorage) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  put("alpha/dir/one.txt", "1");
  put("alpha/dir/sub/two.txt", "22");
  put("alpha/file.txt", "abc");
  const std::string drive = mount();

  ASSERT_TRUE(run_object_storage_op(*find_object_storage_mount(drive + "/empty.txt"), "touch"));
  // Asks the storage itself, since touch has to leave a real object of zero bytes there.
  EXPECT_EQ(rclone({"lsjson", "TANDEMIX:alpha/empty.txt"}).out.find("\"Size\":0") != std::string::npos, true);

  // Inside a bucket rclone answers success for mkdir and makes nothing.
  const auto made = run_object_storage_op(*find_object_storage_mount(drive + "/newdir"), "mkdir");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().text(), "Objekt-Speicher kann keine leeren Ordner anlegen: " + drive + "/newdir");

  const auto renamed = rename_in_object_storage(drive + "/file.txt", drive + "/renamed.txt");
  ASSERT_TRUE(renamed && renamed->ok()) << (renamed ? renamed->error().text() : "not on the drive");
  EXPECT_EQ(cat("alpha/renamed.txt"), "abc");
  // cat() gives an empty text for an object that is gone, so together with the line before this
  // shows a move and not a copy.
  EXPECT_EQ(cat("alpha/file.txt"), "");
  // A folder is only a shared prefix of object names, so the rename has to carry along every
  // object below it, at any depth.
  ASSERT_TRUE(rename_in_object_storage(drive + "/dir", drive + "/moved")->ok());
  EXPECT_EQ(cat("alpha/moved/one.txt"), "1");
  EXPECT_EQ(cat("alpha/moved/sub/two.txt"), "22");
  EXPECT_EQ(rclone({"lsf", "-R", "TANDEMIX:alpha/dir"}).out, "");

  // The last recorded call is still the folder's rename: the cat() and rclone() calls made since
  // then do not enter the record.
  const auto moved_call = rclone_calls().back();
  // moveto takes the full new name as its target, where move would take a folder to move into. The
  // limits are wider than the probe's: 15 s, 2 minutes and three tries.
  EXPECT_EQ(moved_call.args, (std::vector<std::string>{"moveto", "--contimeout", "15s", "--timeout", "2m", "--retries",
                                                       "3", "TANDEMIX:alpha/dir", "TANDEMIX:alpha/moved"}));
}

TEST_F(ObjectStorageDriveTest, AtAnEmptyContainerRootMkdirMakesABucketWhoseTimeIsKept) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  // Without a container the first part of a path is the bucket, so mkdir can make something real
  // here.
  const std::string drive = mount("");
  ASSERT_TRUE(run_object_storage_op(*find_object_storage_mount(drive + "/gamma"), "mkdir"));
  record_object_directory_time(drive + "/gamma");
  // Times are kept by the drive's descriptor and then by the path below its root.
  const auto first = load_object_directory_times().at("s3://p1").at("gamma");
  EXPECT_EQ(names_of(list_object_storage_dir(drive)->value()), (std::vector<std::string>{"alpha/", "gamma/"}));
  ASSERT_TRUE(rclone({"rmdir", "TANDEMIX:gamma"}).succeeded());
  // Longer than a second, so that a replaced time would differ from the first even if times are
  // kept in whole seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(run_object_storage_op(*find_object_storage_mount(drive + "/gamma"), "mkdir"));
  record_object_directory_time(drive + "/gamma");
  EXPECT_EQ(load_object_directory_times().at("s3://p1").at("gamma"), first) << "the first time stays";
}

}  // namespace
}  // namespace tandemix::remote
