/*
 * Runs whole copy jobs through run_copy_job with a CopyRoutes table whose look-ups recognise plain
 * folders as drives. No handler is set at first, so a routed item fails until a test installs one,
 * while local items are really copied or moved. The tests judge a run by its error text, by what
 * lies on disk afterwards and by the done count of the last progress event.
 */
#include "jobs/copy_routes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jobs/copy_test_util.h"
#include "jobs/run_copy_job.h"
#include "core/path_components.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using copy_test::exists_entry;
using copy_test::read_file;
using copy_test::write_file;

// Drives that exist only as folders and fake look-ups: "sftp", "rclone", "dav" and "objects"
// below the scratch folder.
class CopyRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"sftp", "rclone", "dav", "objects", "local"}) fs::create_directory(root_ + "/" + folder);
    // Each file's content is its own relative name, so a later read shows which source a copy came
    // from.
    for (const char* name : {"local/a", "local/b", "rclone/r", "objects/o"}) write_file(root_ + "/" + name, name);
    // The look-ups hold the fixture's this pointer, which is sound because routes_ is a member and
    // ends with it.
    routes_.find_sftp_mount = [this](const std::string& path) -> std::optional<SftpDrive> {
      if (!below(path, "sftp")) return std::nullopt;
      // password_saved keeps its default of true, so the direct SFTP route is the one asked for.
      return SftpDrive{root_ + "/sftp", nlohmann::json::object()};
    };
    routes_.find_rclone_remote_mount = [this](const std::string& path) -> std::optional<remote::RemoteMountMatch> {
      if (!below(path, "rclone")) return std::nullopt;
      return remote::RemoteMountMatch{root_ + "/rclone", remote::RemoteSpec{}, std::nullopt};
    };
    routes_.find_object_storage_mount = [this](const std::string& path) -> std::optional<remote::ObjectStorageMount> {
      if (!below(path, "objects")) return std::nullopt;
      remote::ObjectStorageMount found{"s3://p1", root_ + "/objects", path, {}};
      found.profile.id = "p1";
      return found;
    };
    routes_.read_webdav_mounts = [this] {
      return std::vector<WebDavMount>{{"https://dav.example/files", root_ + "/dav"}};
    };
  }
  bool below(const std::string& path, const char* folder) const {
    return path_starts_with(path, root_ + "/" + folder);
  }
  std::optional<std::string> run(JobKind kind, const std::vector<JobItem>& items,
                                 std::optional<ObjectStorageTransferRequest> request = std::nullopt) {
    // Every run gets a new cancel flag, but all runs of a test report to the same events_. The
    // list keeps growing, and events().back() belongs to the latest run.
    return run_copy_job(CopyJob{"job-r", kind, items, std::move(request)}, CancelFlag(), events_.sink(), routes_);
  }
  std::string p(const std::string& name) const { return root_ + "/" + name; }

  testing::ScratchDir scratch_;
  // Initialised from scratch_, which therefore has to be declared before it.
  const std::string root_ = scratch_.path();
  CopyRoutes routes_;
  copy_test::RecordingSink events_;
};

// Until a route's handler exists, its item ends the run before anything is written, its source
// stays, the items before it are done and those after it untouched.
TEST_F(CopyRoutesTest, ARouteWithoutItsHandlerEndsTheRunAtItsItem) {
  struct RouteCase {
    const char* fact;
    std::string src, dst;
  };
  // One case for each route that works item by item, with paths relative to the scratch folder.
  // Object storage is missing because it is handled for the whole job and has its own tests.
  const RouteCase cases[] = {
      {"SFTP upload", "local/b", "sftp/b"},
      {"download from a remote drive", "rclone/r", "local/r"},
      {"upload to a remote drive", "local/b", "rclone/b"},
      {"within one remote drive", "rclone/r", "rclone/r2"},
      {"upload to a WebDAV volume", "local/b", "dav/b"},
  };
  for (const JobKind kind : {JobKind::Copy, JobKind::Move}) {
    for (const RouteCase& c : cases) {
      SCOPED_TRACE(std::string(c.fact) + (kind == JobKind::Move ? " (move)" : " (copy)"));
      // The first item creates local/a2, the second meets the missing handler, and the third would
      // turn local/a2 into local/a3. A local/a3 on disk would mean that the run went on after the
      // error.
      const auto error = run(kind, {{p("local/a"), p("local/a2"), false},
                                    {p(c.src), p(c.dst), false},
                                    {p("local/a2"), p("local/a3"), false}});
      EXPECT_EQ(error, p(c.src) + ": Kopieren von oder zu diesem Laufwerk ist nicht verfügbar");
      EXPECT_TRUE(exists_entry(p(c.src)));
      EXPECT_FALSE(exists_entry(p(c.dst)));
      EXPECT_FALSE(exists_entry(p("local/a3")));
      // Only the local item before the failing one is counted.
      EXPECT_EQ(events_.events().back().done, 1u);
      // Undo the first item for the next case.
      fs::rename(p("local/a2"), p("local/a"));
    }
  }
}

TEST_F(CopyRoutesTest, ACopyWhollyIntoObjectStorageIsTheObjectStorageRoutesBeforeItsFirstItem) {
  const std::vector<JobItem> items = {{p("local/a"), p("objects/a"), false}, {p("local/b"), p("objects/b"), false}};
  // Both items lead into the drive, so the job is routed as a whole; the error names the source of
  // the first item.
  EXPECT_EQ(run(JobKind::Copy, items), p("local/a") + ": Kopieren von oder zu diesem Laufwerk ist nicht verfügbar");
  EXPECT_FALSE(exists_entry(p("objects/a")));

  // With its handler, the derived request reaches it: this drive, an upload.
  std::optional<ObjectStorageTransferRequest> seen;
  std::size_t items_seen = 0;
  // Copies nothing and only notes what it was given, so files missing at the destination later
  // show that no other copy took place.
  routes_.object_storage_job = [&](const CopyJob& job, const ObjectStorageTransferRequest& request, CopyContext&) {
    items_seen = job.items.size();
    seen = request;
    return RouteResult::done();
  };
  EXPECT_EQ(run(JobKind::Copy, items), std::nullopt);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->mount_path, p("objects"));
  EXPECT_EQ(seen->profile.id, "p1");
  EXPECT_FALSE(seen->source_is_object_storage);
  EXPECT_EQ(items_seen, 2u);

  // Items in both directions derive no request; without the page's, they run item by item.
  seen.reset();
  // The handler is still set here, so the error comes from the mixed directions and not from a
  // missing route.
  EXPECT_EQ(run(JobKind::Copy, {{p("local/a"), p("objects/a"), false}, {p("objects/o"), p("local/o"), false}}),
            p("local/a") + ": Objekt-Speicher und andere Orte können nicht in einem Auftrag kopiert werden");
  EXPECT_FALSE(seen);

  // Local items with the page's request take that route too.
  seen.reset();
  // The mount path lies on none of the fake drives and the item is purely local, so only the
  // request sent along can lead to the handler.
  ObjectStorageTransferRequest sent{{}, "/elsewhere", true};
  sent.profile.id = "p9";
  EXPECT_EQ(run(JobKind::Copy, {{p("local/a"), p("local/a2"), false}}, sent), std::nullopt);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->profile.id, "p9");
  // The handler reported done without writing; a file here would mean the local copy had run as
  // well.
  EXPECT_FALSE(exists_entry(p("local/a2")));
}

// Items that reach object storage outside its own route would only write into its drive's
// placeholder folder, which the storage never sees.
TEST_F(CopyRoutesTest, AMoveOrAMixedCopyTouchingObjectStorageFails) {
  EXPECT_EQ(run(JobKind::Move, {{p("local/a"), p("objects/a"), false}}),
            p("local/a") + ": Verschieben von oder auf Objekt-Speicher ist nicht möglich");
  EXPECT_EQ(run(JobKind::Move, {{p("objects/o"), p("local/o"), false}}),
            p("objects/o") + ": Verschieben von oder auf Objekt-Speicher ist nicht möglich");
  const std::string mixed = ": Objekt-Speicher und andere Orte können nicht in einem Auftrag kopiert werden";
  // The run isn't checked as a whole beforehand: the local first item is copied, and the error
  // comes at the second, whose source it names.
  EXPECT_EQ(run(JobKind::Copy, {{p("local/a"), p("local/a2"), false}, {p("local/b"), p("objects/b"), false}}),
            p("local/b") + mixed);
  EXPECT_EQ(read_file(p("local/a2")), "local/a");
  // A kind other than copy or move never takes the object-storage route.
  EXPECT_EQ(run(JobKind::Other, {{p("local/b"), p("objects/b"), false}}), p("local/b") + mixed);
  EXPECT_TRUE(exists_entry(p("local/a")));
  EXPECT_TRUE(exists_entry(p("objects/o")));
  EXPECT_FALSE(exists_entry(p("objects/a")));
  EXPECT_FALSE(exists_entry(p("objects/b")));
  EXPECT_FALSE(exists_entry(p("local/o")));
}

// A handler's answer decides: only done without skips lets a move remove its source.
TEST_F(CopyRoutesTest, AHandlersAnswerDecidesTheItem) {
  struct AnswerCase {
    const char* fact;
    JobKind kind;
    RouteResult answer;
    std::optional<std::string> error;  // "$" for the source
    bool source_kept;
    std::uint64_t done;
  };
  // Two items run per case, the routed one and a local one. Done counts 2 when both count, 1 when
  // the abandoned first item is left out and only the local one counts, and 0 when the first item
  // ends the run.
  const AnswerCase cases[] = {
      {"done: a move removes its source", JobKind::Move, RouteResult::done(), std::nullopt, false, 2},
      {"done with skips: a copy counts it", JobKind::Copy, RouteResult::done_with_skips(), std::nullopt, true, 2},
      {"done with skips: a move keeps its source and fails", JobKind::Move, RouteResult::done_with_skips(),
       "$: Verschieben abgebrochen, weil nicht alle Einträge kopiert wurden; die Quelle wurde nicht gelöscht",
       true, 0},
      {"abandoned: not counted, the next item follows", JobKind::Move, RouteResult::abandoned(), std::nullopt,
       true, 1},
      {"failed: its text ends the run", JobKind::Move, RouteResult::failed("Server weg"), "Server weg", true, 0},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.fact);
    // Written anew for each case, because a move answered with done removes it.
    write_file(p("local/up"), "U");
    std::vector<std::string> seen;
    routes_.remote_upload = [&](const RoutedItem& item, const remote::RemoteMountMatch& drive, CopyContext&) {
      // Copies the strings out, since the item and the drive are only references for the length of
      // the call.
      seen = {item.item.src, item.source, item.destination, drive.mount_path};
      return c.answer;
    };
    const auto error = run(c.kind, {{p("local/up"), p("rclone/up"), false}, {p("local/b"), p("local/b2"), false}});
    std::optional<std::string> expected = c.error;
    // Puts the real source path in place of the "$", which can't be written in the table because
    // the scratch folder is known only at run time.
    if (expected && expected->front() == '$') expected = p("local/up") + expected->substr(1);
    EXPECT_EQ(error, expected);
    EXPECT_EQ(seen, (std::vector<std::string>{p("local/up"), p("local/up"), p("rclone/up"), p("rclone")}));
    EXPECT_EQ(exists_entry(p("local/up")), c.source_kept);
    EXPECT_EQ(events_.events().back().done, c.done);
    // Present only if the run got as far as the second item. Renaming it back restores local/b
    // after a move and replaces it with the same content after a copy.
    if (exists_entry(p("local/b2"))) fs::rename(p("local/b2"), p("local/b"));
  }
}

}  // namespace
}  // namespace tandemix
