// Deleting on an object-storage drive against s3rver on 127.0.0.1 with the real rclone behind a
// recording wrapper: what each request removes from the storage, the runs and log lines it
// takes, and the refusals and failures that leave the storage as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/job_manager.h"
#include "remote/keychain.h"
#include "remote/object_storage_test_support.h"
#include "volumes/delete_test_support.h"
#include "volumes/network_delete_command.h"
#include "volumes/object_delete.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;

// s3rver checks no signatures, so a secret of its own is accepted and can be looked for.
constexpr const char* kSecret = "s3cret-Zq9!";

// The objects every case starts from; "dirx/" shares the first letters of "dir/".
const std::vector<std::string> kObjects = {"dir/a.txt", "dir/sub/b.txt", "dirx/c.txt", "file.txt", "keep.txt"};

std::vector<std::string> without(std::vector<std::string> all, const std::vector<std::string>& gone) {
  std::erase_if(all, [&](const std::string& key) { return std::find(gone.begin(), gone.end(), key) != gone.end(); });
  return all;
}

class ObjectDeleteStorageTest : public remote::testing::ObjectStorageTest {
 protected:
  // Starts the server, stores the secret and registers the drive of bucket "alpha".
  void open_drive() {
    start();
    ASSERT_TRUE(remote::save_object_storage_secret("p1", kSecret).ok());
    drive_ = mount();
    ASSERT_FALSE(drive_.empty());
  }
  void put_all() {
    for (const std::string& key : kObjects) put("alpha/" + key, "bytes of " + key);
  }
  // The object keys in the bucket, sorted.
  std::vector<std::string> objects() const {
    const ChildOutcome listed = rclone({"lsf", "-R", "--files-only", "TANDEMIX:alpha"});
    EXPECT_TRUE(listed.succeeded()) << listed.err;
    std::vector<std::string> keys;
    std::istringstream in(listed.out);
    for (std::string line; std::getline(in, line);) keys.push_back(line);
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // The rclone runs from the `from`th on, as "verb last-argument".
  std::vector<std::string> runs_since(std::size_t from) const {
    std::vector<std::string> runs;
    const auto calls = rclone_calls();
    for (std::size_t i = from; i < calls.size(); ++i) runs.push_back(calls[i].args.front() + " " + calls[i].args.back());
    return runs;
  }
  // The whole text of every rclone run's arguments.
  std::string all_arguments() const {
    std::string text;
    for (const auto& call : rclone_calls()) {
      for (const auto& arg : call.args) text += arg + "\n";
    }
    return text;
  }
  std::string copy_log() const { return remote::testing::read_text(support() + "/object-storage-copy.log"); }
  // The log's lines from byte `from` on, without their time stamps.
  std::vector<std::string> log_lines_since(std::size_t from) const {
    std::istringstream in(copy_log().substr(std::min(from, copy_log().size())));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }
  std::vector<std::string> on_drive(const std::vector<std::string>& names) const {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(name.empty() ? drive_ : drive_ + "/" + name);
    return paths;
  }

  std::string drive_;
  CancelFlag cancel_;
};

// Each request against the same starting objects: the runs it takes (a file named alone is
// looked up in its parent's listing first), what leaves the storage, and its log lines.
TEST_F(ObjectDeleteStorageTest, EachRequestRemovesWhatItNamesAndNothingElse) {
  TX_RERUN_IN_KEYRING_SESSION();
  open_drive();
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::vector<std::string> folder_paths;
    std::vector<std::string> runs;
    std::vector<std::string> gone;
  };
  const std::vector<Case> cases = {
      {"a file", {"file.txt"}, {}, {"lsjson TANDEMIX:alpha", "deletefile TANDEMIX:alpha/file.txt"}, {"file.txt"}},
      {"a file in a folder",
       {"dir/sub/b.txt"},
       {},
       {"lsjson TANDEMIX:alpha/dir/sub", "deletefile TANDEMIX:alpha/dir/sub/b.txt"},
       {"dir/sub/b.txt"}},
      {"a folder with its contents, its namesake kept",
       {"dir"},
       {},
       {"lsjson TANDEMIX:alpha", "purge TANDEMIX:alpha/dir"},
       {"dir/a.txt", "dir/sub/b.txt"}},
      {"a folder the request names as one: no look-up", {"dir"}, {"dir"}, {"purge TANDEMIX:alpha/dir"},
       {"dir/a.txt", "dir/sub/b.txt"}},
      {"a file inside a requested folder, before it", {"dir/a.txt", "dir"}, {}, {"purge TANDEMIX:alpha/dir"},
       {"dir/a.txt", "dir/sub/b.txt"}},
      {"a folder inside a requested folder, after it", {"dir", "dir/sub"}, {}, {"purge TANDEMIX:alpha/dir"},
       {"dir/a.txt", "dir/sub/b.txt"}},
      {"a file and a folder",
       {"keep.txt", "dirx"},
       {},
       {"lsjson TANDEMIX:alpha", "lsjson TANDEMIX:alpha", "deletefile TANDEMIX:alpha/keep.txt",
        "purge TANDEMIX:alpha/dirx"},
       {"keep.txt", "dirx/c.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_all();
    ASSERT_EQ(objects(), kObjects);
    const std::size_t calls_before = rclone_calls().size();
    const std::size_t log_before = copy_log().size();
    EXPECT_EQ(delete_object_storage_paths(profile(), on_drive(c.paths), on_drive(c.folder_paths), cancel_),
              std::nullopt);
    EXPECT_EQ(runs_since(calls_before), c.runs);
    EXPECT_EQ(objects(), without(kObjects, c.gone));
    std::vector<std::string> log = {"delete start profile=p1 paths=" + std::to_string(c.paths.size())};
    for (const std::string& run : c.runs) {
      if (run.rfind("lsjson", 0) != 0) log.push_back("delete completed");
    }
    EXPECT_EQ(log_lines_since(log_before), log);
  }
  EXPECT_EQ(copy_log().find(kSecret), std::string::npos);
  EXPECT_EQ(all_arguments().find(kSecret), std::string::npos) << "the secret goes by the environment only";
}

// The same engine against a Swift cluster on 127.0.0.1: a file and a folder with its contents
// leave the container, their namesakes stay, and the password shows in no log or argument.
TEST_F(ObjectDeleteStorageTest, OnSwiftAFileAndAFolderLeaveTheContainer) {
  TX_RERUN_IN_KEYRING_SESSION();
  start_swift();
  drive_ = mount();
  ASSERT_FALSE(drive_.empty());
  put_all();
  ASSERT_EQ(objects(), kObjects);
  const std::size_t calls_before = rclone_calls().size();
  EXPECT_EQ(delete_object_storage_paths(profile(), on_drive({"file.txt", "dir"}), {}, cancel_), std::nullopt);
  EXPECT_EQ(runs_since(calls_before), (std::vector<std::string>{"lsjson TANDEMIX:alpha", "lsjson TANDEMIX:alpha",
                                                                "deletefile TANDEMIX:alpha/file.txt",
                                                                "purge TANDEMIX:alpha/dir"}));
  EXPECT_EQ(objects(), without(kObjects, {"file.txt", "dir/a.txt", "dir/sub/b.txt"}));
  EXPECT_EQ(copy_log().find(secret()), std::string::npos);
  EXPECT_EQ(all_arguments().find(secret()), std::string::npos);
}

// The page's request naming a folder in `directoryPaths`, with a file inside it: one purge and
// no look-up; the progress counts the requested paths on the drive folder.
TEST_F(ObjectDeleteStorageTest, ARequestWithItsFolderListPurgesWithoutALookUp) {
  TX_RERUN_IN_KEYRING_SESSION();
  open_drive();
  put_all();
  const std::size_t calls_before = rclone_calls().size();
  testing::RecordedEvents events;
  JobManager jobs;
  NetworkDeleteRun run{"job", on_drive({"dir/sub/b.txt", "dir"})};
  run.object_storage = ObjectStorageDeleteRequest{profile(), drive_, on_drive({"dir"})};
  EXPECT_EQ(run_network_delete(jobs, std::move(run), events.sink()), std::nullopt);
  EXPECT_EQ(runs_since(calls_before), std::vector<std::string>{"purge TANDEMIX:alpha/dir"});
  EXPECT_EQ(objects(), without(kObjects, {"dir/a.txt", "dir/sub/b.txt"}));
  ASSERT_GE(events.progress.size(), 2u);
  const JobProgress& counted = events.progress[events.progress.size() - 2];
  EXPECT_EQ(counted.done, 2u);
  EXPECT_EQ(counted.current, drive_);
  EXPECT_TRUE(events.progress.back().finished);
  EXPECT_EQ(events.progress.back().error, std::nullopt);
}

// An object that is no longer on the storage: rclone refuses "deletefile" of it, the storage
// then lists it no more, and it counts as deleted; the run goes on.
TEST_F(ObjectDeleteStorageTest, AnObjectAlreadyGoneCountsAsDeleted) {
  TX_RERUN_IN_KEYRING_SESSION();
  open_drive();
  put_all();
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::vector<std::string> folder_paths;
    std::vector<std::string> runs;
  };
  const std::vector<Case> cases = {
      {"a missing file",
       {"none.txt"},
       {},
       {"lsjson TANDEMIX:alpha", "deletefile TANDEMIX:alpha/none.txt", "lsjson TANDEMIX:alpha"}},
      {"a missing file in a missing folder",
       {"nodir/none.txt"},
       {},
       {"lsjson TANDEMIX:alpha/nodir", "deletefile TANDEMIX:alpha/nodir/none.txt", "lsjson TANDEMIX:alpha/nodir"}},
      {"a missing folder named as one", {"gone"}, {"gone"}, {"purge TANDEMIX:alpha/gone"}},
      {"a missing file, then a present one",
       {"dir/none.txt", "keep.txt"},
       {},
       {"lsjson TANDEMIX:alpha/dir", "lsjson TANDEMIX:alpha", "deletefile TANDEMIX:alpha/dir/none.txt",
        "lsjson TANDEMIX:alpha/dir", "deletefile TANDEMIX:alpha/keep.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t calls_before = rclone_calls().size();
    const std::size_t log_before = copy_log().size();
    EXPECT_EQ(delete_object_storage_paths(profile(), on_drive(c.paths), on_drive(c.folder_paths), cancel_),
              std::nullopt);
    EXPECT_EQ(runs_since(calls_before), c.runs);
    std::vector<std::string> log = {"delete start profile=p1 paths=" + std::to_string(c.paths.size())};
    log.resize(1 + c.paths.size(), "delete completed");
    EXPECT_EQ(log_lines_since(log_before), log);
  }
  EXPECT_EQ(objects(), without(kObjects, {"keep.txt"}));
}

// Refused requests and failed runs: the storage keeps every object; each writes its log line,
// and no text holds the secret.
TEST_F(ObjectDeleteStorageTest, RefusalsAndFailuresLeaveTheStorageAsItWas) {
  TX_RERUN_IN_KEYRING_SESSION();
  open_drive();
  put_all();
  remote::ObjectStorageProfile other = profile();
  other.id = "p2";
  other.name = "Other";
  const auto other_drive = remote::mount_object_storage_profile(other, kSecret);
  ASSERT_TRUE(other_drive) << other_drive.error().text();
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::string error;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"a path on another profile's drive, after one of its own",
       {drive_ + "/keep.txt", other_drive.value() + "/file.txt"},
       "err.remote.notOurs",
       {"delete rejected: object-storage profiles do not match"}},
      {"a local path", {tmp_.path() + "/local.txt"}, "err.remote.notOurs",
       {"delete rejected: path is not in an active object-storage mount"}},
      {"the drive folder, before a file",
       {drive_, drive_ + "/keep.txt"},
       "Das Stammverzeichnis des Objekt-Speichers kann nicht gelöscht werden",
       {"delete start profile=p1 paths=2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t calls_before = rclone_calls().size();
    const std::size_t log_before = copy_log().size();
    EXPECT_EQ(delete_object_storage_paths(profile(), c.paths, {}, cancel_), c.error);
    EXPECT_EQ(runs_since(calls_before), std::vector<std::string>{});
    EXPECT_EQ(log_lines_since(log_before), c.log);
  }
  EXPECT_EQ(objects(), kObjects);

  // The server gone: a look-up fails with the look-up's text, a deletion with the delete text.
  server_.stop();
  test_support::ScopedEnv quick("RCLONE_LOW_LEVEL_RETRIES", "1");
  const auto looked_up = delete_object_storage_paths(profile(), {drive_ + "/file.txt"}, {}, cancel_);
  ASSERT_TRUE(looked_up);
  EXPECT_EQ(looked_up->rfind("Objekt-Speicher-Anfrage fehlgeschlagen: ", 0), 0u) << *looked_up;
  const std::size_t log_before = copy_log().size();
  const auto purged = delete_object_storage_paths(profile(), {drive_ + "/dir"}, {drive_ + "/dir"}, cancel_);
  ASSERT_TRUE(purged);
  EXPECT_EQ(purged->rfind("Objekt-Speicher-Löschen fehlgeschlagen: ", 0), 0u) << *purged;
  const std::vector<std::string> log = log_lines_since(log_before);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].rfind("delete failed (exit status: ", 0), 0u) << log[1];
  EXPECT_NE(log[1].find(*purged), std::string::npos) << "the text shown is the text logged";
  for (const std::string& text : {*looked_up, *purged, copy_log()}) {
    EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
  }
}

// A cancel while rclone runs kills it and ends without an error; the object stays and later
// targets are left. The purge is held by a wrapper that becomes a sleep in rclone's place.
TEST_F(ObjectDeleteStorageTest, ACancelDuringARunEndsItAndKeepsTheRest) {
  TX_RERUN_IN_KEYRING_SESSION();
  open_drive();
  put_all();
  const std::string wrapper = tmp_ / "bin/held-rclone";
  const std::string held = tmp_ / "bin/held";
  std::ofstream(wrapper) << "#!/bin/sh\nif [ \"$1\" = purge ]; then echo \"$*\" >> '" << held
                         << "'; exec sleep 2147483647; fi\nexec /usr/bin/rclone \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  ScopedProgramOverride holding(Program::Rclone, wrapper);
  const std::size_t log_before = copy_log().size();
  std::thread canceller([&] {
    while (!fs::exists(held)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel_.cancel();
  });
  EXPECT_EQ(delete_object_storage_paths(profile(), on_drive({"dir", "keep.txt"}), on_drive({"dir", "keep.txt"}), cancel_),
            std::nullopt);
  canceller.join();
  EXPECT_EQ(log_lines_since(log_before), (std::vector<std::string>{"delete start profile=p1 paths=2", "delete cancelled"}));
  EXPECT_EQ(testing::read_lines(held).size(), 1u) << "the second target never ran";
  EXPECT_EQ(objects(), kObjects);
}

}  // namespace
}  // namespace tandemix::volumes
