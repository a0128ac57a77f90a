// A real NFS export (nfs-ganesha on 127.0.0.1) mounted through GVfs's client as the NFS dialog
// mounts it, in a D-Bus session, mount and network namespace of the test's own: a tree of a few
// thousand files copied to it by the copy job, listed, and deleted by the network delete, which
// must take its NFS engine there (GVfs's FUSE mount says nothing of NFS by itself).
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "browse/list_dir.h"
#include "jobs/copy_routes.h"
#include "jobs/copy_test_util.h"
#include "jobs/run_copy_job.h"
#include "volumes/delete_plan.h"
#include "volumes/own_desktop_mounts.h"
#include "../../tests/support/gvfs_session.h"
#include "../../tests/support/nfs_gvfs_share.h"
#include "../../tests/support/nfs_server.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

// Header folders of the build's own packages: about 1,700 files and folders of real names and
// sizes, the same wherever the program builds.
const char* const kSourceFolders[] = {"linux", "gtk-3.0", "glib-2.0", "webkitgtk-4.1"};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string mount_share(const std::string& export_path) {
  return test_support::mount_nfs_share(test_support::nfs_share_request(export_path));
}

// Every entry below `top` as "relative path" plus its type and, for a file, its bytes.
std::set<std::string> tree_of(const std::string& top) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), top).string();
    if (it->is_symlink()) {
      out.insert(rel + " -> " + fs::read_symlink(it->path()).string());
    } else if (it->is_directory()) {
      out.insert(rel + "/");
    } else {
      out.insert(rel + " " + copy_test::read_file(it->path().string()));
    }
  }
  return out;
}

TEST(NfsGvfsShare, ATreeIsCopiedListedAndDeletedByTheNfsEngine) {
  if (geteuid() != 0) GTEST_SKIP() << "rpcbind and nfs-ganesha need root";
  TX_RERUN_IN_GVFS_SESSION_WITH_OWN_NETWORK();
  test_support::TempFolder dir;
  const auto start = std::chrono::steady_clock::now();
  test_support::NfsServer nfs(dir / "nfs");
  ASSERT_TRUE(nfs.ok()) << nfs.why();
  std::printf("nfs-ganesha started in %.1f s\n", seconds_since(start));

  const std::string source = dir / "tree";
  fs::create_directory(source);
  for (const char* name : kSourceFolders) {
    fs::copy(std::string("/usr/include/") + name, source + "/" + name,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  // Links, which GVfs's FUSE folder makes but answers with an error: made by the copy as links.
  fs::create_directory_symlink("glib-2.0", source + "/glib-link");
  fs::create_symlink("/nowhere/at/all", source + "/dangling");
  const std::set<std::string> expected = tree_of(source);
  const std::size_t files = static_cast<std::size_t>(std::count_if(
      expected.begin(), expected.end(), [](const std::string& e) { return e.back() != '/'; }));
  ASSERT_GT(expected.size(), 1500u);

  const std::string share = mount_share(nfs.export_path());
  ASSERT_TRUE(fs::is_directory(share)) << share;
  ASSERT_EQ(volumes::own_desktop_mounts(), std::vector<std::string>{"nfs://127.0.0.1" + nfs.export_path()});

  // Copied by the copy job, every file and link arrives on the server as it was.
  copy_test::RecordingSink copied;
  const auto copy_start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_copy_job(CopyJob{"job-nfs", JobKind::Copy, {{source, share + "/tree", false}}, std::nullopt},
                         CancelFlag(), copied.sink(), program_copy_routes()),
            std::nullopt);
  std::printf("%zu entries copied in %.1f s\n", expected.size(), seconds_since(copy_start));
  EXPECT_EQ(tree_of(nfs.export_path() + "/tree"), expected);
  ASSERT_FALSE(copied.events().empty());
  EXPECT_EQ(copied.events().back().files_done, files);
  EXPECT_EQ(copied.events().back().done, copied.events().back().total);

  // Listed through the share as a pane lists it.
  for (const char* name : kSourceFolders) {
    const Result<DirListing> listed = list_dir(share + "/tree/" + name, false);
    ASSERT_TRUE(listed) << listed.error().text();
    std::set<std::string> names, wanted;
    for (const DirEntry& entry : listed.value().entries) names.insert(entry.name + (entry.is_dir ? "/" : ""));
    for (const auto& entry : fs::directory_iterator(source + "/" + name)) {
      wanted.insert(entry.path().filename().string() + (entry.is_directory() && !entry.is_symlink() ? "/" : ""));
    }
    EXPECT_EQ(names, wanted) << name;
  }

  // Deleted by the network delete: the removals of the NFS engine run on its worker threads,
  // one per entry; the progress counts them up to the whole tree.
  std::mutex mu;
  std::set<std::thread::id> threads;
  std::size_t removals = 0;
  const volumes::DeleteCalls calls{
      volumes::system_delete_calls().now, volumes::system_delete_calls().sleep,
      [&](int dirfd, const char* name, bool folder) {
        {
          std::lock_guard<std::mutex> lock(mu);
          threads.insert(std::this_thread::get_id());
          ++removals;
        }
        return volumes::system_delete_calls().remove_at(dirfd, name, folder);
      }};
  std::vector<JobProgress> progress;
  std::vector<std::string> deleted;
  const volumes::DeleteEvents events{[&](const JobProgress& e) { progress.push_back(e); },
                                     [&](const std::string& path) { deleted.push_back(path); }};
  const auto delete_start = std::chrono::steady_clock::now();
  EXPECT_EQ(volumes::delete_network_paths({"job-del", {share + "/tree"}}, events, calls), std::nullopt);
  std::printf("deleted in %.1f s\n", seconds_since(delete_start));
  EXPECT_FALSE(fs::exists(nfs.export_path() + "/tree"));
  EXPECT_TRUE(fs::is_empty(nfs.export_path()));
  EXPECT_EQ(deleted, std::vector<std::string>{share + "/tree"});
  EXPECT_EQ(removals, expected.size() + 1 - 2) << "all but the two links, which GVfs removes itself";
  EXPECT_GT(threads.size(), 1u) << "removed by one thread: not the NFS engine";
  std::uint64_t last = 0;
  for (const JobProgress& e : progress) {
    EXPECT_GE(e.done, last);
    last = e.done;
  }
  EXPECT_GT(last, 0u);
  EXPECT_LE(last, expected.size() + 1);

  volumes::unmount_own_desktop_mounts(std::chrono::seconds(15));
  EXPECT_EQ(test_support::gio_mount_list().find("nfs://127.0.0.1"), std::string::npos);
}

// Links on the server, made by another client: GVfs's FUSE folder shows each as what it points
// to, a dangling one as missing. Deleting a folder that holds them, or a link itself, removes the
// links, never what they point to.
TEST(NfsGvfsShare, LinksInADeletedFolderAreRemovedNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "rpcbind and nfs-ganesha need root";
  TX_RERUN_IN_GVFS_SESSION_WITH_OWN_NETWORK();
  test_support::TempFolder dir;
  // Made before the server starts, so that no cache of the server's has seen the folders without them.
  const std::string exported = dir / "nfs/export";
  fs::create_directories(exported + "/kept/inner");
  copy_test::write_file(exported + "/kept/keep.txt", "kept");
  copy_test::write_file(exported + "/kept/inner/deep.txt", "deep");
  fs::create_directories(exported + "/doomed/sub");
  copy_test::write_file(exported + "/doomed/sub/f.txt", "gone");
  fs::create_directory_symlink("../kept", exported + "/doomed/to-folder");
  fs::create_directory_symlink("../../kept/inner", exported + "/doomed/sub/to-inner");
  fs::create_symlink("../kept/keep.txt", exported + "/doomed/to-file");
  fs::create_symlink("nowhere", exported + "/doomed/dangling");
  fs::create_directory_symlink("kept", exported + "/alias");
  test_support::NfsServer nfs(dir / "nfs");
  ASSERT_TRUE(nfs.ok()) << nfs.why();
  const std::string share = mount_share(nfs.export_path());
  ASSERT_TRUE(fs::is_directory(share)) << share;

  const volumes::DeleteEvents events{[](const JobProgress&) {}, [](const std::string&) {}};
  EXPECT_EQ(volumes::delete_network_paths({"job-links", {share + "/doomed", share + "/alias"}}, events), std::nullopt);
  EXPECT_FALSE(fs::exists(fs::symlink_status(exported + "/doomed")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(exported + "/alias")));
  EXPECT_EQ(copy_test::read_file(exported + "/kept/keep.txt"), "kept");
  EXPECT_EQ(copy_test::read_file(exported + "/kept/inner/deep.txt"), "deep");
  volumes::unmount_own_desktop_mounts(std::chrono::seconds(15));
}

}  // namespace
}  // namespace tandemix
