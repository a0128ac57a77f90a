// The commands that reach object-storage drives, called as the page calls them, against s3rver
// with the real rclone behind a recording wrapper.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/dispatch_test_util.h"
#include "remote/object_storage_test_support.h"
#include "shell/command_call_test_util.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using remote::testing::read_text;

// Commands of one test share app_ and state_, so what an earlier call did stays in effect for the
// later ones. The object store, the mount and the recorded rclone calls come from the base class.
class ObjectStorageCommandsTest : public remote::testing::ObjectStorageTest {
 protected:
  testing_support::Answer call(const std::string& name, nlohmann::json payload) {
    return testing_support::call_command(name, std::move(payload), &app_, &state_);
  }
  // name -> kind of a listing's entries, in the answer's order.
  std::vector<std::string> listed(const std::string& folder) {
    // Hidden entries are asked for, so an entry missing from the result was held back by the
    // command and not by the hidden-file setting.
    const auto answer = call("list_dir", {{"path", folder}, {"showHidden", true}});
    EXPECT_TRUE(answer.ok) << answer.error;
    std::vector<std::string> out;
    for (const auto& e : answer.value.at("entries")) {
      // An entry becomes "name:kind:size": b.txt with ten bytes gives "b.txt:text:10", and the
      // folder a gives "a:dir:0".
      out.push_back(e.at("name").get<std::string>() + ":" + e.at("kind").get<std::string>() + ":" +
                    std::to_string(e.at("size").get<std::uint64_t>()));
    }
    return out;
  }
  std::vector<std::string> cached_files() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code passed in, a cache folder that does not exist yields an empty list
    // instead of an exception. Iteration has no fixed order, hence the sort below.
    for (const auto& e : fs::directory_iterator(support() + "/object-open-cache", ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::FakeApp app_;
  ManagedState state_;
};

TEST_F(ObjectStorageCommandsTest, ListingExistenceAndTheDrivesHome) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  put("alpha/b.txt", "0123456789");
  put("alpha/a/inner.txt", "x");
  put("alpha/.TandemixUndo/staged.txt", "s");
  const std::string drive = mount();
  // The undo folder holds an object but must not be listed, even though hidden entries were
  // requested.
  EXPECT_EQ(listed(drive), (std::vector<std::string>{"a:dir:0", "b.txt:text:10"}));
  // The drive's own path must be answered without running rclone, so the call count has to stay
  // the same across the next query. Paths inside the drive are checked after that comparison.
  const size_t before = rclone_calls().size();
  EXPECT_EQ(call("path_exists", {{"path", drive}}).value, true);
  EXPECT_EQ(rclone_calls().size(), before);
  EXPECT_EQ(call("path_exists", {{"path", drive + "/b.txt"}}).value, true);
  EXPECT_EQ(call("path_exists", {{"path", drive + "/nope"}}).value, false);
  EXPECT_EQ(call("navigation_root", {{"path", drive + "/a"}}).value, drive);
  // Of the two targets, b.txt is in the store and new.txt is not, so the answer holds just the
  // first one.
  EXPECT_EQ(call("check_conflicts", {{"items", {{{"src", "/s"}, {"dst", drive + "/b.txt"}, {"overwrite", false}},
                                                {{"src", "/s"}, {"dst", drive + "/new.txt"}, {"overwrite", false}}}}})
                .value,
            nlohmann::json::array({drive + "/b.txt"}));
}

// Object stores give folders a made-up time; the listing shows the time the program recorded
// when it made the folder, else none.
TEST_F(ObjectStorageCommandsTest, FolderTimesComeFromWhatTheProgramRecorded) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  const std::string drive = mount();
  std::ofstream(support() + "/object-directory-times.json") << R"({"entries":{"s3://p1":{"made":1234}}})";
  fakes::FakeProgram fake(tmp_ / "bin", "listing-rclone");
  // The three entries carry the same ModTime, so any difference between the listed times comes
  // from the command itself. The override starts after mount(), which therefore does not see this
  // fixed listing.
  fake.set_output(R"([{"Path":"made","Name":"made","Size":-1,"ModTime":"2000-01-01T00:00:00Z","IsDir":true},)"
                  R"({"Path":"other","Name":"other","Size":-1,"ModTime":"2000-01-01T00:00:00Z","IsDir":true},)"
                  R"({"Path":"f.txt","Name":"f.txt","Size":3,"ModTime":"2000-01-01T00:00:00Z","IsDir":false}])");
  ScopedProgramOverride listing(Program::Rclone, fake.path());
  const auto answer = call("list_dir", {{"path", drive}, {"showHidden", false}});
  ASSERT_TRUE(answer.ok) << answer.error;
  std::vector<std::pair<std::string, std::int64_t>> times;
  for (const auto& e : answer.value.at("entries")) times.emplace_back(e.at("name"), e.at("mtime"));
  // The recorded 1234 replaces the time of "made", and "other" has no record and gets 0. The file
  // keeps its ModTime: 2000-01-01T00:00:00Z is 946684800 seconds after the epoch.
  EXPECT_EQ(times, (std::vector<std::pair<std::string, std::int64_t>>{{"made", 1234}, {"other", 0}, {"f.txt", 946684800}}));
}

TEST_F(ObjectStorageCommandsTest, MountingChecksTheProfileAndItsSecretFirst) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  // Going through text gives an nlohmann::json value whose fields can be changed one at a time
  // below. The changes add up, since the same value is sent again after each of them.
  nlohmann::json profile = nlohmann::json::parse(remote::object_storage_profile_json(this->profile()).dump());
  const auto folder = call("mount_object_storage", {{"profile", profile}});
  ASSERT_TRUE(folder.ok) << folder.error;
  EXPECT_EQ(folder.value, volumes() + "/Photos");
  profile["id"] = "no-secret";
  EXPECT_EQ(call("mount_object_storage", {{"profile", profile}}).error, "err.objectStorage.secretMissing");
  profile["parallelTransfers"] = 2;
  // The id still has no secret here, yet the answer is now the profile error: the profile is
  // checked before the secret is looked up.
  EXPECT_EQ(call("mount_object_storage", {{"profile", profile}}).error, "err.objectStorage.profile");
  profile["protocol"] = "S3";
  EXPECT_FALSE(call("mount_object_storage", {{"profile", profile}}).ok) << "refused by the argument reader";
  // One record from four calls: the three refused ones left no mount behind.
  EXPECT_EQ(remote::copy_mount_records().size(), 1u);
}

TEST_F(ObjectStorageCommandsTest, CreatingAndRenaming) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  // A folder exists in the store just through the objects below it, so this one object is what
  // makes "dir" appear in the listing.
  put("alpha/dir/one.txt", "1");
  const std::string drive = mount();
  EXPECT_TRUE(call("create_file", {{"path", drive + "/empty.txt"}}).ok);
  EXPECT_EQ(listed(drive), (std::vector<std::string>{"dir:dir:0", "empty.txt:text:0"}));
  // Without an object below it a new folder could not be stored, so the command refuses with a
  // text that names the full path.
  EXPECT_EQ(call("create_dir", {{"path", drive + "/folder"}}).error,
            "Objekt-Speicher kann keine leeren Ordner anlegen: " + drive + "/folder");
  EXPECT_TRUE(call("rename_path", {{"oldPath", drive + "/dir"}, {"newPath", drive + "/dir2"}}).ok);
  // Read from the store directly: renaming the folder has to move the object below it to the new
  // key.
  EXPECT_EQ(cat("alpha/dir2/one.txt"), "1");
  EXPECT_TRUE(fs::is_empty(drive)) << "nothing lands in the placeholder";
}

TEST_F(ObjectStorageCommandsTest, OpenDefaultFetchesANewCopyEachTime) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  put("alpha/docs/report.pdf", "pdf bytes");
  const std::string drive = mount();
  fakes::FakeProgram gio(tmp_ / "bin", "gio");
  ScopedProgramOverride opener(Program::Gio, gio.path());
  ASSERT_TRUE(call("open_default", {{"path", drive + "/docs/report.pdf"}}).ok);
  ASSERT_TRUE(call("open_default", {{"path", drive + "/docs/report.pdf"}}).ok);
  const auto fetched = rclone_calls();
  // ASSERT and not EXPECT, because fetched[1] is read further down.
  ASSERT_EQ(fetched.size(), 3u);  // the probe and two fetches
  const auto files = cached_files();
  ASSERT_EQ(files.size(), 2u);
  const std::string prefix = std::to_string(::getpid()) + "-";
  for (const auto& name : files) {
    EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
    // The last 11 characters are "-report.pdf", hyphen included. The original name stays at the
    // end, behind the process id and the counter that keep the copies apart.
    EXPECT_EQ(name.substr(name.size() - 11), "-report.pdf");
    EXPECT_EQ(read_text(support() + "/object-open-cache/" + name), "pdf bytes");
  }
  // Index 0 is the probe, so index 1 is the first download. Its last two arguments are the object
  // and the local copy.
  EXPECT_EQ(fetched[1].args, (std::vector<std::string>{"copyto", "--transfers", "1", "--checkers", "1", "--contimeout",
                                                       "15s", "--timeout", "2m", "--retries", "3",
                                                       "TANDEMIX:alpha/docs/report.pdf",
                                                       support() + "/object-open-cache/" + files[0]}));
  ASSERT_EQ(gio.calls().size(), 2u);
  // The arguments are "open", "--" and the URI, which puts the URI at index 2.
  EXPECT_EQ(gio.calls()[0].args.at(2).rfind("file://", 0), 0u);

  // The drive folder itself is not below its own mount path, so it is refused before any download,
  // and the opener's count stays at two.
  EXPECT_EQ(call("open_default", {{"path", drive}}).error, "Ungültiger Objekt-Speicher-Dateiname");
  EXPECT_EQ(gio.calls().size(), 2u);
}

TEST_F(ObjectStorageCommandsTest, AFailedFetchRemovesItsPartialFileAndMasksTheSecret) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  const std::string drive = mount();
  // rclone that leaves half a file and reports the secret it was given.
  const std::string failing = tmp_ / "bin/failing-rclone";
  // The empty loop leaves the last argument in "last", which is the local target of copyto. The
  // script writes there, prints the secret from its environment to stderr and exits with 3.
  std::ofstream(failing) << "#!/bin/sh\nfor last; do :; done\nprintf partial > \"$last\"\n"
                            "printf '\\nERROR: object not found (key %s)\\n' \"$RCLONE_CONFIG_TANDEMIX_SECRET_ACCESS_KEY\" >&2\n"
                            "exit 3\n";
  fs::permissions(failing, fs::perms::owner_all);
  ScopedProgramOverride broken(Program::Rclone, failing);
  // The key's value must come back masked. No opener is replaced here, because the command returns
  // before it gets to gio.
  EXPECT_EQ(call("open_default", {{"path", drive + "/missing.pdf"}}).error,
            "Objekt-Speicher-Anfrage fehlgeschlagen: ERROR: object not found (key [geschützt])");
  EXPECT_TRUE(cached_files().empty());
}

TEST_F(ObjectStorageCommandsTest, OtherCommandsAreAnsweredDuringAFetch) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  put("alpha/slow.txt", "s");
  const std::string drive = mount();
  fakes::FakeProgram gio(tmp_ / "bin", "gio");
  ScopedProgramOverride opener(Program::Gio, gio.path());
  const std::string slow = tmp_ / "bin/slow-rclone";
  // Waits two seconds and then becomes the real rclone with the same arguments, so the fetch is
  // slow but still succeeds.
  std::ofstream(slow) << "#!/bin/sh\nsleep 2\nexec /usr/bin/rclone \"$@\"\n";
  fs::permissions(slow, fs::perms::owner_all);
  ScopedProgramOverride later(Program::Rclone, slow);
  // Dispatched without waiting, unlike call(), so that a second command can be sent while this one
  // is under way.
  auto fetch = testing_support::make_call("open_default", {{"path", drive + "/slow.txt"}}, &app_, &state_);
  ASSERT_TRUE(dispatch_command(fetch.invocation));
  // The drive's own path needs no rclone run, so the two-second delay cannot hold up this answer.
  // If the fetch blocked dispatching, the resolver would already have its answer in the next
  // check.
  EXPECT_EQ(call("path_exists", {{"path", drive}}).value, true);
  EXPECT_EQ(fetch.resolver->count(), 0u) << "answered while the fetch still runs";
  const auto answer = fetch.resolver->wait();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok) << answer->error;
}

}  // namespace
}  // namespace tandemix
