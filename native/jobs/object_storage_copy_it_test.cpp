// Copy jobs into and out of an object-storage drive, against s3rver with the real rclone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "jobs/copy_routes.h"
#include "jobs/copy_test_util.h"
#include "jobs/object_storage_copy.h"
#include "jobs/run_copy_job.h"
#include "jobs/webdav_upload.h"
#include "remote/mount_registry.h"
#include "remote/object_storage_test_support.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using copy_test::read_file;
using copy_test::write_file;

// Runs whole copy jobs in the test's own thread through run_copy_job and then judges them by three
// traces: the bytes at both ends, the progress events and the log. The storage, the mounts and the
// paths under tmp_ and support() come from the base fixture.
class ObjectStorageCopyTest : public remote::testing::ObjectStorageTest {
 protected:
  // Gives the job's error text, or nullopt when it ended without one; a cancelled job also gives
  // nullopt, so success has to be checked by the files. Without a request the job carries none,
  // and the transfer has to be worked out from the items and routes_.
  std::optional<std::string> run(const std::vector<JobItem>& items,
                                 std::optional<ObjectStorageTransferRequest> request = std::nullopt,
                                 CancelFlag cancel = CancelFlag()) {
    return run_copy_job(CopyJob{"job-o", JobKind::Copy, items, std::move(request)}, cancel, events_.sink(), routes_);
  }
  // The log's lines without their time stamps.
  std::vector<std::string> log_lines() const {
    // Cuts each line after its first space, so the time stamp must hold no space itself. A line
    // without a space stays whole, since npos + 1 wraps to 0. A log that was never written gives
    // an empty list.
    std::ifstream in(support() + "/object-storage-copy.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }
  // Creates the folder but not the named file, so it serves for sources and for destinations that
  // must not exist yet.
  std::string local(const std::string& name) {
    fs::create_directories(tmp_ / "local");
    return tmp_ / ("local/" + name);
  }
  // Leftovers of a download beside the destination.
  std::vector<std::string> temporary_names() const {
    // Looks at the top level of the local folder only. The iterator throws if that folder is
    // missing, so local() must have been called before.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp_ / "local")) {
      const std::string name = e.path().filename();
      if (name.find(".inprogress") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  // A copy of the program's table, new for each test. run() hands it over on every call, so a test
  // can swap single entries between two jobs.
  CopyRoutes routes_ = program_copy_routes();
  // Keeps collecting over all runs of one test; back() is therefore the last event of the latest
  // job that sent one.
  copy_test::RecordingSink events_;
};

TEST_F(ObjectStorageCopyTest, FilesAndFoldersGoUpAndComeDownWhole) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  const std::string drive = mount();
  write_file(local("up.txt"), "uploaded bytes");
  fs::create_directories(local("tree/sub"));
  write_file(local("tree/a.txt"), "a");
  write_file(local("tree/sub/b.txt"), "bb");
  ASSERT_EQ(run({{local("up.txt"), drive + "/up.txt", false}, {local("tree"), drive + "/tree", false}}), std::nullopt);
  EXPECT_EQ(cat("alpha/up.txt"), "uploaded bytes");
  EXPECT_EQ(cat("alpha/tree/sub/b.txt"), "bb");
  ASSERT_FALSE(events_.events().empty());
  // Items are counted, not the files in them: up.txt and the folder tree with its two files make
  // 2, not 3.
  EXPECT_EQ(events_.events().back().done, 2u);
  EXPECT_EQ(events_.events().back().files_done, 2u) << "one per item";
  EXPECT_EQ(events_.events().back().current, local("tree"));
  // Comparing the whole list also fixes the order: four lines for each of the two items and one
  // closing line. The second item starts only after the first has been verified.
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
      "start profile=p1 direction=upload source=" + local("up.txt") + " destination=" + drive + "/up.txt",
      "rclone copyto from=" + local("up.txt") + " to=TANDEMIX:alpha/up.txt",
      "rclone reported success; verifying destination",
      "copy completed and verified",
      "start profile=p1 direction=upload source=" + local("tree") + " destination=" + drive + "/tree",
      "rclone copyto from=" + local("tree") + " to=TANDEMIX:alpha/tree",
      "rclone reported success; verifying destination",
      "copy completed and verified",
      "run_job completed direct object-storage copy"}));
  // Index 1 because another rclone call comes before the first copy. The exact comparison below
  // makes a dropped, added or reordered option fail; --ignore-times has rclone transfer even a
  // file whose size and time already match.
  const auto copy_call = rclone_calls().at(1);
  EXPECT_EQ(copy_call.args, (std::vector<std::string>{"copyto", local("up.txt"), "TANDEMIX:alpha/up.txt", "--checkers",
                                                      "1", "--contimeout", "15s", "--timeout", "2m", "--retries", "3",
                                                      "--low-level-retries", "2", "--ignore-times", "--transfers", "1"}));

  // Down again over an older local file, and a folder merged into one holding other files.
  write_file(local("down.txt"), "old");
  fs::create_directories(local("merged"));
  write_file(local("merged/kept.txt"), "kept");
  // The first item passes false although down.txt exists, and the old bytes are still replaced.
  ASSERT_EQ(run({{drive + "/up.txt", local("down.txt"), false}, {drive + "/tree", local("merged"), true}}),
            std::nullopt);
  EXPECT_EQ(read_file(local("down.txt")), "uploaded bytes");
  EXPECT_EQ(read_file(local("merged/a.txt")), "a");
  EXPECT_EQ(read_file(local("merged/sub/b.txt")), "bb");
  // Holds because copyto adds to a destination folder and, unlike a sync, deletes nothing there.
  EXPECT_EQ(read_file(local("merged/kept.txt")), "kept");
  EXPECT_TRUE(temporary_names().empty());
  EXPECT_EQ(events_.events().back().done, 2u);
}

// The same paths against a Swift cluster on 127.0.0.1 (temporary auth v1).
TEST_F(ObjectStorageCopyTest, SwiftTakesUploadsAndGivesDownloadsWithProgress) {
  TX_RERUN_IN_KEYRING_SESSION();
  start_swift();
  const std::string drive = mount();
  write_file(local("up.txt"), "uploaded bytes");
  fs::create_directories(local("tree/sub"));
  write_file(local("tree/sub/b.txt"), "bb");
  ASSERT_EQ(run({{local("up.txt"), drive + "/up.txt", false}, {local("tree"), drive + "/tree", false}}), std::nullopt);
  EXPECT_EQ(cat("alpha/up.txt"), "uploaded bytes");
  EXPECT_EQ(cat("alpha/tree/sub/b.txt"), "bb");
  const auto& events = events_.events();
  // The event that raises done to 1 must still name the item just finished, not the next one.
  const auto first_done = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.done == 1; });
  ASSERT_NE(first_done, events.end()) << "progress after each item";
  EXPECT_EQ(first_done->current, local("up.txt"));
  EXPECT_EQ(events.back().done, 2u);
  EXPECT_EQ(log_lines().at(1), "rclone copyto from=" + local("up.txt") + " to=TANDEMIX:alpha/up.txt");

  write_file(local("down.txt"), "old");
  ASSERT_EQ(run({{drive + "/up.txt", local("down.txt"), true}, {drive + "/tree", local("back"), false}}), std::nullopt);
  EXPECT_EQ(read_file(local("down.txt")), "uploaded bytes");
  EXPECT_EQ(read_file(local("back/sub/b.txt")), "bb");
  EXPECT_TRUE(temporary_names().empty());
  EXPECT_EQ(events_.events().back().done, 2u);
  EXPECT_EQ(events_.events().back().current, drive + "/tree");

  // A missing object: rclone answers success, the check does not.
  EXPECT_EQ(run({{drive + "/vanished.bin", local("v.bin"), false}}), "Objekt-Speicher-Quelle wurde nicht gefunden");
}

TEST_F(ObjectStorageCopyTest, ItemsOnTwoDrivesOrInBothDirectionsDeriveNoRequest) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  const std::string first = mount();
  const std::string second = mount();
  const auto derived = [&](const std::vector<JobItem>& items) {
    // Asks for the derived request without running a job, so the files a and b need not exist.
    return object_storage_request_of(CopyJob{"job-d", JobKind::Copy, items, std::nullopt}, routes_);
  };
  const auto one = derived({{local("a"), first + "/a", false}, {local("b"), first + "/b", false}});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->mount_path, first);
  EXPECT_FALSE(one->source_is_object_storage);
  // A request has one mount_path and one direction for the whole job. Here the drives differ; in
  // the next check the drive is the same, but one item goes up and the other comes down.
  EXPECT_FALSE(derived({{local("a"), first + "/a", false}, {local("b"), second + "/b", false}}));
  EXPECT_FALSE(derived({{local("a"), first + "/a", false}, {first + "/b", local("b"), false}}));
}

TEST_F(ObjectStorageCopyTest, RefusedItemsEndTheRunBeforeRcloneStarts) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  const std::string drive = mount();
  write_file(local("a.txt"), "a");
  EXPECT_EQ(run({{drive, local("whole"), false}}),
            "Das Stammverzeichnis des Objekt-Speichers kann nicht kopiert werden");
  EXPECT_FALSE(fs::exists(local("whole")));

  // A request that turns a copy within the drive into a download would fill the placeholder.
  ObjectStorageTransferRequest request{profile(), drive, true};
  put("alpha/o.txt", "o");
  // Counted after put(), so that calls made while preparing the object are not taken for the
  // job's.
  const size_t before = rclone_calls().size();
  EXPECT_EQ(run({{drive + "/o.txt", drive + "/copy.txt", false}}, request),
            drive + "/o.txt: Kopieren innerhalb von Objekt-Speicher ist nicht möglich");
  EXPECT_EQ(rclone_calls().size(), before);
  EXPECT_TRUE(fs::is_empty(drive));
}

TEST_F(ObjectStorageCopyTest, ALostS3RegistrationIsMadeAgainAndSwiftIsRefused) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  const std::string drive = mount();
  // The lock is a temporary that ends with this statement. Holding it in a variable across run()
  // would keep the registry locked while the job needs it.
  remote::lock_mount_registry().records().clear();
  write_file(local("a.txt"), "again");
  // The request is given by hand, as the record tying this folder to its profile has just been
  // cleared.
  ASSERT_EQ(run({{local("a.txt"), drive + "/a.txt", false}}, ObjectStorageTransferRequest{profile(), drive, false}),
            std::nullopt);
  EXPECT_EQ(cat("alpha/a.txt"), "again");
  const auto lines = log_lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "S3 mount registration missing; reconnecting S3 profile");
  EXPECT_EQ(lines[2], "S3 mount registration restored for direct copy");
  // Reconnecting leaves exactly one record, not a second one for the same drive.
  EXPECT_EQ(remote::copy_mount_records().size(), 1u);

  remote::ObjectStorageProfile swift = profile();
  swift.protocol = remote::ObjectStorageProtocol::Swift;
  EXPECT_EQ(run({{local("a.txt"), tmp_ / "gone/a.txt", false}}, ObjectStorageTransferRequest{swift, tmp_ / "gone", false}),
            "err.remote.notOurs");
}

TEST_F(ObjectStorageCopyTest, AShortObjectFailsTheCheck) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  const std::string drive = mount();
  write_file(local("ten.txt"), "0123456789");
  fakes::FakeProgram fake(tmp_ / "bin", "short-rclone");
  // The fake answers with this listing whatever it is asked, so the copy seems to succeed and the
  // check then reads 5 bytes against the 10 of ten.txt.
  fake.set_output(R"([{"Path":"ten.txt","Name":"ten.txt","Size":5,"IsDir":false}])");
  // Set only after mount(), which still needs the real rclone.
  ScopedProgramOverride shorter(Program::Rclone, fake.path());
  EXPECT_EQ(run({{local("ten.txt"), drive + "/ten.txt", false}}),
            "Kopierziel ist unvollständig: erwartet 10 Byte, gefunden 5 Byte");
  EXPECT_EQ(log_lines().at(log_lines().size() - 2),
            "verification failed: Kopierziel ist unvollständig: erwartet 10 Byte, gefunden 5 Byte");
  EXPECT_EQ(log_lines().back(),
            "job failed after direct transfer request: Kopierziel ist unvollständig: erwartet 10 Byte, gefunden 5 Byte");
}

TEST_F(ObjectStorageCopyTest, ACancelledOrFailedDownloadLeavesTheLocalFileAlone) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  const std::string drive = mount();
  // 24 << 20 is 24 MiB; at the 8 MiB per second set below the download takes about three seconds,
  // long enough to be cancelled midway. The limit comes after this upload so as not to slow it.
  ASSERT_TRUE(rclone({"rcat", "TANDEMIX:alpha/big.bin"}, std::string(24 << 20, 'b')).succeeded());
  write_file(local("big.bin"), "old bytes");
  test_support::ScopedEnv slow("RCLONE_BWLIMIT", "8M");
  CancelFlag cancel;
  auto job = std::async(std::launch::async, [&] { return run({{drive + "/big.bin", local("big.bin"), true}}, std::nullopt, cancel); });
  // Cancel once the download has begun writing its temporary sibling.
  for (int i = 0; i < 200 && temporary_names().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Reached after at most 200 waits of 50 ms, ten seconds, even if no temporary file appeared. The
  // job holds a copy of the flag, so copies must share their state.
  cancel.cancel();
  EXPECT_EQ(job.get(), std::nullopt);
  EXPECT_EQ(read_file(local("big.bin")), "old bytes");
  EXPECT_TRUE(temporary_names().empty());
  const auto lines = log_lines();
  // Shows that the cancel struck during the transfer; a job stopped before rclone began would also
  // leave the old bytes.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "cancelled while rclone was running"), lines.end());

  // rclone copies nothing for a missing object and answers success; the check finds it out.
  EXPECT_EQ(run({{drive + "/vanished.bin", local("big.bin"), true}}), "Objekt-Speicher-Quelle wurde nicht gefunden");
  EXPECT_EQ(read_file(local("big.bin")), "old bytes");
  EXPECT_TRUE(temporary_names().empty());
}

// A download onto a WebDAV volume goes through the transfer cache and the tree copy, whose
// volume branches stand in here for the requests (they write the folder the volume shows).
TEST_F(ObjectStorageCopyTest, ADownloadOntoAWebdavVolumeLeavesNothingInTheCache) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  const std::string drive = mount();
  put("alpha/dav.txt", "through the cache");
  const std::string volume = tmp_ / "dav";
  fs::create_directories(volume);
  std::vector<std::string> uploads;
  // Makes the destination count as a WebDAV volume. The lambdas refer to locals of this test, so
  // routes_ must not be used once its body has ended.
  routes_.read_webdav_mounts = [&] { return std::vector<volumes::WebDavMount>{{"https://dav.example/files", volume}}; };
  routes_.webdav_upload = [&](const std::string& src, const std::string& dst, CopyContext&) -> Status {
    uploads.push_back(dst);
    std::error_code failed;
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing, failed);
    if (failed) return IoError::own(IoErrorKind::Other, failed.message());
    return ok_status();
  };
  routes_.webdav_mkcol = [](const std::string& folder, CopyContext&) -> Result<WebDavFolderOutcome> {
    fs::create_directories(folder);
    return WebDavFolderOutcome::Made;
  };
  const std::string cache = support() + "/object-transfer-cache";
  ASSERT_EQ(run({{drive + "/dav.txt", volume + "/dav.txt", false}}), std::nullopt);
  EXPECT_EQ(read_file(volume + "/dav.txt"), "through the cache");
  EXPECT_EQ(uploads, std::vector<std::string>{volume + "/dav.txt"});
  // is_empty throws for a missing folder, so this also shows that the cache folder was created and
  // only its entry removed.
  EXPECT_TRUE(fs::is_empty(cache));
  EXPECT_EQ(events_.events().back().done, 1u);

  // A failed upload leaves the cache empty as well.
  routes_.webdav_upload = [](const std::string&, const std::string&, CopyContext&) -> Status {
    return IoError::own(IoErrorKind::Other, "server said no");
  };
  const auto failed = run({{drive + "/dav.txt", volume + "/again.txt", false}});
  ASSERT_TRUE(failed);
  // rfind from position 0 can match only at the start: the error must begin with the path of the
  // failed item.
  EXPECT_EQ(failed->rfind(drive + "/dav.txt: ", 0), 0u) << *failed;
  EXPECT_TRUE(fs::is_empty(cache));
}

}  // namespace
}  // namespace tandemix
