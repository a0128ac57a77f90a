// Deleting on object-storage drives through a fake rclone that records each run (the secret
// stored in a keyring of the test's own), and the choice of that engine by the request.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/job_manager.h"
#include "platform/program_paths.h"
#include "remote/keychain.h"
#include "remote/mount_registry.h"
#include "core/path_components.h"
#include "remote/remote_test_support.h"
#include "volumes/delete_test_support.h"
#include "volumes/network_delete_command.h"
#include "volumes/object_delete.h"
#include "../../tests/support/keyring_session.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;
using remote::testing::read_text;
using testing::make_files;

constexpr const char* kSecret = "very s3cret";

class ObjectDeleteTest : public remote::testing::RemoteDriveTest {
 protected:
  static remote::ObjectStorageProfile profile(const std::string& id) {
    remote::ObjectStorageProfile p;
    p.id = id;
    p.name = "Store " + id;
    p.endpoint = "http://127.0.0.1:9";
    p.region = "us-east-1";
    p.container = "bucket";
    p.access_key = "AK";
    return p;
  }
  // A drive of the profile, its folder holding `dir/` with two files (as the drive lists them).
  std::string add_drive(const remote::ObjectStorageProfile& p) {
    const std::string folder = volumes() + "/" + p.id;
    make_files(folder + "/dir", 2);
    remote::MountRecord record;
    record.mount_path = folder;
    record.label = p.id;
    record.descriptor = remote::object_storage_descriptor(p);
    record.home_path = folder;
    record.object_storage = p;
    remote::lock_mount_registry().records().push_back(record);
    return folder;
  }
  // rclone recording its arguments in runs.log; deletions answer `status` with `error` output.
  void fake_rclone(int status = 0, const std::string& error = "") {
    const std::string path = tmp_ / "rclone";
    std::ofstream(path) << "#!/bin/sh\necho \"$*\" >> '" << runs_log() << "'\n"
                        << "case \"$1\" in lsjson) echo '[{\"Path\":\"dir\",\"Name\":\"dir\",\"Size\":-1,"
                        << "\"ModTime\":\"2024-01-01T00:00:00Z\",\"IsDir\":true}]'; exit 0;; esac\n"
                        << "echo \"" << error << "\" >&2\nexit " << status << "\n";
    fs::permissions(path, fs::perms::owner_all);
    override_.emplace(Program::Rclone, path);
  }
  std::string runs_log() const { return tmp_ / "runs.log"; }
  std::vector<std::string> runs() const { return testing::read_lines(runs_log()); }
  std::string copy_log() const { return read_text(support() + "/object-storage-copy.log"); }

  std::optional<ScopedProgramOverride> override_;
  CancelFlag cancel_;
};

// A folder and a file inside it: one purge; a path named as a folder: a purge without asking
// the storage; a plain file: the storage is asked, then deletefile.
TEST_F(ObjectDeleteTest, EachObjectIsDeletedOnceByItsOuterFolder) {
  TX_RERUN_IN_KEYRING_SESSION();
  const remote::ObjectStorageProfile p = profile("p1");
  ASSERT_TRUE(remote::save_object_storage_secret(p.id, kSecret).ok());
  const std::string drive = add_drive(p);
  fake_rclone();
  ASSERT_EQ(delete_object_storage_paths(p, {drive + "/dir/f0", drive + "/dir"}, {}, cancel_), std::nullopt);
  ASSERT_EQ(runs(), std::vector<std::string>{"purge --checkers 32 --contimeout 15s --timeout 2m --retries 3 "
                                             "TANDEMIX:bucket/dir"});
  ASSERT_EQ(delete_object_storage_paths(p, {drive + "/other"}, {drive + "/other"}, cancel_), std::nullopt);
  EXPECT_EQ(runs().back().substr(0, 5), "purge");
  EXPECT_EQ(runs().size(), 2u);
  ASSERT_EQ(delete_object_storage_paths(p, {drive + "/dir/f1"}, {}, cancel_), std::nullopt);
  EXPECT_EQ(runs().size(), 4u);  // the look-up, then the deletion
  EXPECT_EQ(runs().back(), "deletefile --checkers 32 --contimeout 15s --timeout 2m --retries 3 TANDEMIX:bucket/dir/f1");
  EXPECT_NE(copy_log().find("delete start profile=p1 paths=2"), std::string::npos);
  EXPECT_NE(copy_log().find("delete completed"), std::string::npos);
  EXPECT_EQ(delete_object_storage_paths(p, {drive}, {}, cancel_),
            "Das Stammverzeichnis des Objekt-Speichers kann nicht gelöscht werden");
}

TEST_F(ObjectDeleteTest, ADriveOfAnotherProfileIsRefusedBeforeAnyRun) {
  TX_RERUN_IN_KEYRING_SESSION();
  const std::string other = add_drive(profile("p2"));
  fake_rclone();
  EXPECT_EQ(delete_object_storage_paths(profile("p1"), {other + "/dir"}, {}, cancel_), "err.remote.notOurs");
  EXPECT_EQ(delete_object_storage_paths(profile("p1"), {tmp_ / "local"}, {}, cancel_), "err.remote.notOurs");
  EXPECT_TRUE(runs().empty());
  EXPECT_NE(copy_log().find("delete rejected: object-storage profiles do not match"), std::string::npos);
  EXPECT_NE(copy_log().find("delete rejected: path is not in an active object-storage mount"), std::string::npos);
}

// rclone's complaint is shown with the secret masked, and logged with the exit status.
TEST_F(ObjectDeleteTest, AFailedRunIsShownWithTheSecretMasked) {
  TX_RERUN_IN_KEYRING_SESSION();
  const remote::ObjectStorageProfile p = profile("p1");
  ASSERT_TRUE(remote::save_object_storage_secret(p.id, kSecret).ok());
  const std::string drive = add_drive(p);
  fake_rclone(3, std::string("denied for ") + kSecret);
  const auto error = delete_object_storage_paths(p, {drive + "/dir"}, {}, cancel_);
  EXPECT_EQ(error, "Objekt-Speicher-Löschen fehlgeschlagen: denied for [geschützt]");
  EXPECT_NE(copy_log().find("delete failed (exit status: 3): Objekt-Speicher-Löschen fehlgeschlagen: denied for "
                            "[geschützt]"),
            std::string::npos);
  EXPECT_EQ(copy_log().find(kSecret), std::string::npos);
}

// Every path on one drive and no request for it: the drive's own profile and no folder list.
TEST_F(ObjectDeleteTest, PathsOfOneDriveChooseItsProfileWithoutARequest) {
  TX_RERUN_IN_KEYRING_SESSION();
  const remote::ObjectStorageProfile p = profile("p1");
  ASSERT_TRUE(remote::save_object_storage_secret(p.id, kSecret).ok());
  const std::string drive = add_drive(p);
  fake_rclone();
  testing::RecordedEvents events;
  JobManager jobs;
  ASSERT_EQ(run_network_delete(jobs, {"job", {drive + "/dir"}}, events.sink()), std::nullopt);
  ASSERT_EQ(runs().size(), 2u);
  EXPECT_EQ(runs()[1].substr(0, 5), "purge");
  EXPECT_EQ(events.progress[1].current, canonical_or_unchanged(drive));
  EXPECT_EQ(events.progress.back().error, std::nullopt);
}

}  // namespace
}  // namespace tandemix::volumes
