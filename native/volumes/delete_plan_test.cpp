#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "core/job_manager.h"
#include "platform/mountinfo.h"
#include "remote/mount_registry.h"
#include "volumes/delete_count.h"
#include "volumes/delete_plan.h"
#include "volumes/delete_test_support.h"
#include "volumes/network_delete_command.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;
using testing::entries_below;
using testing::exists_no_follow;
using testing::make_files;
using testing::write_file;

class NetworkDeleteTest : public ::testing::Test {
 protected:
  void SetUp() override { remote::lock_mount_registry().records().clear(); }
  void TearDown() override { remote::lock_mount_registry().records().clear(); }

  // A folder of one of the program's own drives: network by the program's word.
  std::string drive() const {
    const std::string folder = tmp_.path() + "/data/Tandemix/Remote/Volumes/Share";
    fs::create_directories(folder);
    return folder;
  }
  void register_drive(const std::string& folder, const std::string& descriptor = "ftp://u@127.0.0.1:21") {
    remote::MountRecord record;
    record.mount_path = folder;
    record.label = "Share";
    record.descriptor = descriptor;
    remote::lock_mount_registry().records().push_back(record);
  }
  std::optional<std::string> run(NetworkDeleteRun request) {
    return run_network_delete(jobs_, std::move(request), events_.sink(), calls_.calls);
  }
  std::size_t total_events() const {
    std::size_t n = 0;
    for (const JobProgress& e : events_.progress) n += (!e.finished && e.total != 0 && e.done == 0 && e.current.empty());
    return n;
  }

  test_support::TempFolder tmp_;
  test_support::ScopedEnv data_{"XDG_DATA_HOME", tmp_.path() + "/data"};
  test_support::ScopedEnv home_{"HOME", tmp_.path() + "/home"};
  testing::RecordedEvents events_;
  testing::WatchedCalls calls_;
  JobManager jobs_;
};

TEST_F(NetworkDeleteTest, AnEmptyIdOrPathListIsRefusedWithoutAnyEvent) {
  EXPECT_EQ(run({"", {drive() + "/a"}}), "Ungültiger Löschauftrag");
  EXPECT_EQ(run({"job", {}}), "Ungültiger Löschauftrag");
  EXPECT_TRUE(events_.progress.empty());
}

// The third path lies in a backup: the marker names it expanded, and nothing was deleted.
TEST_F(NetworkDeleteTest, APathInATimeMachineBackupIsRefusedBeforeAnythingIsDeleted) {
  const std::string share = drive();
  make_files(share + "/one", 1);
  make_files(share + "/two", 1);
  make_files(tmp_.path() + "/home/backup/inner", 1);
  write_file(tmp_.path() + "/home/backup/backup_manifest.plist");
  EXPECT_EQ(run({"job", {share + "/one", share + "/two", "~/backup/inner/f0"}}),
            "TIMEMACHINE_PROTECTED\x1f" + tmp_.path() + "/home/backup/inner/f0");
  EXPECT_TRUE(events_.progress.empty());
  EXPECT_TRUE(exists_no_follow(share + "/one/f0"));
  EXPECT_TRUE(exists_no_follow(share + "/two/f0"));
  EXPECT_FALSE(jobs_.find_job("job"));
}

// A drive whose server never answers: the first look at the path blocks in the kernel. The run
// is registered before it, and Cancel ends the run although that look never returns.
TEST_F(NetworkDeleteTest, CancelEndsARunWhoseChecksWaitOnAServerThatNeverAnswers) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string share = drive();
  int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/fuse";
  const std::string options = "fd=" + std::to_string(fd) + ",rootmode=40000,user_id=0,group_id=0";
  ASSERT_EQ(mount("tx-silent", share.c_str(), "fuse.tx-silent", MS_NOSUID | MS_NODEV, options.c_str()), 0);
  // Never read: every request on the drive waits for an answer that does not come.
  std::promise<std::optional<std::string>> answer;
  std::future<std::optional<std::string>> answered = answer.get_future();
  std::thread runner([&] { answer.set_value(run({"job", {share + "/folder"}})); });
  const bool waited = answered.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout;
  const bool registered = jobs_.find_job("job").has_value();
  const auto cancelled_at = std::chrono::steady_clock::now();
  cancel_job(jobs_, "job");
  const bool ended = answered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  const auto took = std::chrono::steady_clock::now() - cancelled_at;
  close(fd);  // the requests fail now, and a run still waiting goes on and ends
  runner.join();
  umount2(share.c_str(), MNT_DETACH);
  ASSERT_TRUE(waited) << "the run did not wait on the drive";
  EXPECT_TRUE(registered) << "registered while its checks wait";
  ASSERT_TRUE(ended) << "the run still waited 10 s after Cancel";
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_EQ(answered.get(), std::nullopt);
  ASSERT_FALSE(events_.progress.empty());
  EXPECT_TRUE(events_.progress.back().finished);
  EXPECT_TRUE(events_.progress.back().cancelled);
}

// Before the plan deletes anything every path is checked; one refusal and nothing is deleted.
TEST_F(NetworkDeleteTest, PathsThatAreNoDeletableNetworkEntriesAreRefusedFirst) {
  const std::string share = drive();
  register_drive(share);
  make_files(share + "/x", 2);
  const std::string local = tmp_.path() + "/local";
  make_files(local, 2);
  fs::create_directory_symlink(local, share + "/link");
  const std::string root_text = ": Das Stammverzeichnis des Netzlaufwerks kann nicht gelöscht werden";
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {"rel/x", "Ungültiger Löschauftrag"},
      {share + "/x/..", "Ungültiger Löschauftrag"},
      {share + "/./x", "Ungültiger Löschauftrag"},
      {"/", "/" + root_text},
      {share, share + root_text},
      {share + "/", share + "/" + root_text},
      {local, local + ": ist kein Netzwerkpfad"},
      {share + "/link/f0", share + "/link/f0: ist kein Netzwerkpfad"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(delete_network_paths({"job", {share + "/x/f0", c.path}}, events_.sink(), calls_.calls), c.error)
        << c.path;
  }
  EXPECT_EQ(entries_below(share + "/x"), 2u);
  EXPECT_EQ(entries_below(local), 2u);
}

// Counted paths give one total event; the end event follows the run's removal from the registry.
TEST_F(NetworkDeleteTest, AFullyCountedRequestSendsItsTotalOnceAndEndsAfterUnregistering) {
  const std::string share = drive();
  make_files(share + "/a/b", 3);
  write_file(share + "/c");
  bool registered_at_end = true;
  DeleteEvents events = events_.sink();
  events.progress = [&, record = events.progress](const JobProgress& e) {
    if (e.finished) registered_at_end = jobs_.find_job("job").has_value();
    record(e);
  };
  ASSERT_EQ(run_network_delete(jobs_, {"job", {share + "/a", share + "/c", share + "/missing"}}, events, calls_.calls),
            std::nullopt);
  EXPECT_FALSE(exists_no_follow(share + "/a"));
  EXPECT_FALSE(exists_no_follow(share + "/c"));
  EXPECT_EQ(total_events(), 1u);
  EXPECT_EQ(events_.progress.front().total, 0u);  // the start event
  EXPECT_EQ(events_.progress[1].total, 6u);
  EXPECT_FALSE(registered_at_end);
  const JobProgress& end = events_.progress.back();
  EXPECT_TRUE(end.finished);
  EXPECT_FALSE(end.cancelled);
  EXPECT_EQ(end.error, std::nullopt);
  EXPECT_TRUE(events_.deleted_paths.empty());
}

TEST_F(NetworkDeleteTest, CountingPastTheDeadlineLeavesTheTotalUnknownAndStillDeletes) {
  const std::string share = drive();
  make_files(share + "/a", 20);
  calls_.calls.now = [&] { return calls_.clock += std::chrono::milliseconds(300); };
  ASSERT_EQ(run({"job", {share + "/a"}}), std::nullopt);
  EXPECT_FALSE(exists_no_follow(share + "/a"));
  EXPECT_EQ(total_events(), 0u);
}

TEST_F(NetworkDeleteTest, ACancelWhileCountingDeletesNothing) {
  const std::string share = drive();
  make_files(share + "/a", 20);
  int calls = 0;
  calls_.calls.now = [&] {
    if (++calls == 5) {
      if (auto flag = jobs_.find_job("job")) flag->cancel();
    }
    return calls_.clock;
  };
  ASSERT_EQ(run({"job", {share + "/a"}}), std::nullopt);
  EXPECT_EQ(entries_below(share + "/a"), 20u);
  EXPECT_TRUE(events_.progress.back().finished);
  EXPECT_TRUE(events_.progress.back().cancelled);
}

// The first failing path ends the run with its text in the answer and in the end event; the
// next path is left.
TEST_F(NetworkDeleteTest, TheFirstFailingPathEndsTheRunAndLeavesTheRest) {
  const std::string share = drive();
  make_files(share + "/a", 1);
  make_files(share + "/b", 1);
  DeleteCalls failing = calls_.calls;
  failing.remove_at = [](int, const char*, bool) {
    errno = EACCES;
    return -1;
  };
  const auto error = run_network_delete(jobs_, {"job", {share + "/a", share + "/b"}}, events_.sink(), failing);
  EXPECT_EQ(error, share + "/a: Permission denied (os error 13)");
  EXPECT_EQ(events_.progress.back().error, error);
  EXPECT_TRUE(exists_no_follow(share + "/b/f0"));
}

// An NFS and an SMB share (two tmpfs mounts the mount table names so): neither is counted, both
// are deleted, and only the NFS path is announced as deleted.
TEST_F(NetworkDeleteTest, NfsAndSmbPathsAreDeletedUncountedAndOnlyNfsIsAnnounced) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string nfs = tmp_.path() + "/nfs", smb = tmp_.path() + "/smb";
  fs::create_directories(nfs);
  fs::create_directories(smb);
  ASSERT_EQ(mount("none", nfs.c_str(), "tmpfs", 0, "size=1m"), 0);
  ASSERT_EQ(mount("none", smb.c_str(), "tmpfs", 0, "size=1m"), 0);
  make_files(nfs + "/a", 3);
  make_files(smb + "/b", 3);
  std::string table;
  const auto mounts = read_mountinfo();
  ASSERT_TRUE(mounts);
  for (const MountInfoEntry& entry : *mounts) {
    if (entry.mount_point == nfs) table += std::to_string(entry.id) + " 1 0:90 / " + nfs + " rw - nfs4 h:/x rw\n";
    if (entry.mount_point == smb) table += std::to_string(entry.id) + " 1 0:91 / " + smb + " rw - smbfs //h/s rw\n";
  }
  {
    ScopedMountInfoOverride types(table);
    ASSERT_EQ(run({"job", {nfs + "/a", smb + "/b"}}), std::nullopt);
  }
  EXPECT_FALSE(exists_no_follow(nfs + "/a"));
  EXPECT_FALSE(exists_no_follow(smb + "/b"));
  EXPECT_EQ(total_events(), 0u);
  EXPECT_EQ(events_.deleted_paths, std::vector<std::string>{nfs + "/a"});
  umount2(nfs.c_str(), MNT_DETACH);
  umount2(smb.c_str(), MNT_DETACH);
}

TEST_F(NetworkDeleteTest, ASftpDriveRequestIsRefusedWithoutProgressForTheDrive) {
  const std::string share = drive();
  make_files(share + "/a", 1);
  remote::RemoteSpec spec;
  spec.protocol = remote::RemoteProtocol::Sftp;
  spec.host = "127.0.0.1";
  spec.username = "u";
  NetworkDeleteRun request{"job", {share + "/a"}};
  request.remote_storage = RemoteStorageDeleteRequest{spec, share};
  EXPECT_EQ(run(request), "SFTP-Löschvorgänge laufen über das eingehängte SSHFS-Dateisystem");
  ASSERT_EQ(events_.progress.size(), 2u);  // start and end only
  EXPECT_TRUE(exists_no_follow(share + "/a/f0"));
}

TEST(DeleteProgressTest, SingleEntriesAreReportedAtMostEvery125Ms) {
  testing::RecordedEvents events;
  testing::WatchedCalls calls;
  DeleteProgress progress(events.sink(), "job", CancelFlag(), calls.calls);
  for (int i = 0; i < 500; ++i) {
    add_deleted_entry(progress, "/s/f" + std::to_string(i));
    if (i % 5 == 0) calls.clock += std::chrono::milliseconds(1);  // 100 ms in all
  }
  ASSERT_EQ(events.progress.size(), 1u);
  EXPECT_EQ(events.progress[0].done, 1u);
  EXPECT_EQ(events.progress[0].current, "/s/f0");
  calls.clock += std::chrono::milliseconds(25);
  add_deleted_entry(progress, "/s/g");
  ASSERT_EQ(events.progress.size(), 2u);
  EXPECT_EQ(events.progress[1].done, 501u);
  EXPECT_EQ(events.progress[1].files_done, 501u);
  add_deleted_count(progress, "/s", 0);  // a whole path counts at least once, always sent
  EXPECT_EQ(events.progress.size(), 3u);
  EXPECT_EQ(events.progress[2].done, 502u);
}

TEST(DeleteErrorTextTest, OnlyTheSystemsOwnBusyErrorsBecomeTheMarker) {
  const struct {
    IoError error;
    std::string text;
  } cases[] = {
      {IoError::from_errno(EBUSY, "/s/x/y"), "NETWORK_BUSY\x1f/s/x"},
      {IoError::from_errno(ENOTEMPTY), "NETWORK_BUSY\x1f/s/x"},
      {IoError::from_errno(EACCES), "/s/x: Permission denied (os error 13)"},
      {IoError::own(IoErrorKind::Other, "/s/x/y: Device or resource busy (os error 16)"),
       "/s/x: /s/x/y: Device or resource busy (os error 16)"},
  };
  for (const auto& c : cases) EXPECT_EQ(delete_error_text("/s/x", c.error), c.text);
}

TEST(CountDeleteEntriesTest, CountsWithoutFollowingLinksAndStopsAtTheDeadline) {
  test_support::TempFolder tmp;
  make_files(tmp.path() + "/t/a", 3);
  fs::create_directory_symlink(tmp.path() + "/t/a", tmp.path() + "/t/link");
  auto now = DeleteClock::now;
  EXPECT_EQ(count_delete_entries(tmp.path() + "/t", CancelFlag(), DeleteClock::now() + std::chrono::hours(1), now)
                .value(),
            6u);
  EXPECT_EQ(count_delete_entries(tmp.path() + "/none", CancelFlag(), DeleteClock::now() + std::chrono::hours(1), now)
                .value(),
            0u);
  const auto late = count_delete_entries(tmp.path() + "/t", CancelFlag(), DeleteClock::now(), now);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().text(), "Zählen dauert zu lange");
  CancelFlag cancelled;
  cancelled.cancel();
  const auto stopped = count_delete_entries(tmp.path() + "/t", cancelled, DeleteClock::now() + std::chrono::hours(1), now);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().text(), "Zählen abgebrochen");
}

TEST(NetworkDeleteRequestTest, RequestsAreReadAsObjectsOrArrays) {
  using nlohmann::json;
  const json spec = {{"protocol", "ftp"}, {"host", "127.0.0.1"}, {"username", "u"}};
  EXPECT_EQ(read_remote_storage_delete_request({{"spec", spec}, {"mountPath", "/m"}, {"extra", 1}}), std::nullopt);
  EXPECT_EQ(read_remote_storage_delete_request(json::array({spec, "/m"})), std::nullopt);
  EXPECT_NE(read_remote_storage_delete_request({{"spec", spec}}), std::nullopt);
  EXPECT_NE(read_remote_storage_delete_request(json::array({spec, 3})), std::nullopt);
  const RemoteStorageDeleteRequest remote = remote_storage_delete_request_from_json(json::array({spec, "/m"}));
  EXPECT_EQ(remote.spec.protocol, remote::RemoteProtocol::Ftp);
  EXPECT_EQ(remote.mount_path, "/m");

  remote::ObjectStorageProfile stored;
  stored.id = "p1";
  stored.name = "Store";
  const json profile = json::parse(remote::object_storage_profile_json(stored).dump());
  EXPECT_EQ(read_object_storage_delete_request({{"profile", profile}, {"mountPath", "/m"}}), std::nullopt);
  EXPECT_EQ(read_object_storage_delete_request(json::array({profile, "/m", json::array({"/m/a"})})), std::nullopt);
  EXPECT_NE(read_object_storage_delete_request(json::array({profile, "/m", "/m/a"})), std::nullopt);
  EXPECT_NE(read_object_storage_delete_request({{"profile", "p1"}, {"mountPath", "/m"}}), std::nullopt);
  const ObjectStorageDeleteRequest object =
      object_storage_delete_request_from_json({{"profile", profile}, {"mountPath", "/m"}, {"directoryPaths", {"/m/a"}}});
  EXPECT_EQ(object.profile, stored);
  EXPECT_EQ(object.mount_path, "/m");
  EXPECT_EQ(object.directory_paths, std::vector<std::string>{"/m/a"});
}

}  // namespace
}  // namespace tandemix::volumes
