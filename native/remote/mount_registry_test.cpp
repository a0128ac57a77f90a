/*
 * Tests forgetting drives and unmounting folders, with real folders and processes but mostly fake
 * unmount programs. The first fixture registers made-up drives, with their files but no mount, and
 * checks what forget_mount removes and what it leaves. The second replaces umount and fusermount3
 * by fakes that note their arguments, so the order of the programs and the choice of error can be
 * read from the calls. Its tests that need a real mount point put a tmpfs in a private mount
 * namespace.
 */
#include "remote/mount_registry.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "../../tests/fakes/fake_program.h"
#include "../../tests/support/rerun_test.h"

namespace tandemix::remote {
namespace {

namespace fs = std::filesystem;
using fakes::FakeProgram;
using fakes::TempFolder;

// The stream is a temporary, so the file is written and closed when the statement ends.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

// A helper process that sleeps for `seconds` (a decimal text, as sleep(1) reads it).
ChildRequest sleep_request(const std::string& seconds) {
  ChildRequest request;
  request.program = "/bin/sleep";
  request.args = {seconds};
  return request;
}

// Takes the registry's lock itself, so the caller must not hold it: the mutex is not recursive.
std::vector<std::string> registered_paths() {
  std::vector<std::string> paths;
  MountRegistryLock registry = lock_mount_registry();
  for (auto& record : registry.records()) paths.push_back(record.mount_path);
  return paths;
}

// Every test starts and ends with an empty registry.
class MountRegistryTest : public ::testing::Test {
 protected:
  // The registry outlives each test, so records left by one would be seen by the next in the same
  // process. The temporary lock lasts until the end of the statement and is free again when the
  // test body runs.
  void SetUp() override { lock_mount_registry().records().clear(); }
  void TearDown() override { lock_mount_registry().records().clear(); }

  // A drive folder with its log, socket and askpass files, registered.
  MountRecord& add_drive(const std::string& name) {
    std::string dir = tmp_.path() + "/Volumes/" + name;
    fs::create_directories(dir);
    MountRecord record;
    record.mount_path = dir;
    record.label = name;
    record.log_path = tmp_.path() + "/mount-" + name + ".log";
    record.rc_socket_path = tmp_.path() + "/" + name + ".sock";
    record.askpass_path = tmp_.path() + "/" + name + ".askpass";
    // The files are made before the record is moved into the registry, which leaves its strings
    // unspecified.
    for (auto& file : {record.log_path, record.rc_socket_path, *record.askpass_path}) touch(file);
    MountRegistryLock registry = lock_mount_registry();
    registry.records().push_back(std::move(record));
    // The reference holds until the registry's vector changes: another add_drive may move the
    // records, and forget_mount erases this one.
    return registry.records().back();
  }

  TempFolder tmp_;
};

TEST_F(MountRegistryTest, ForgetRemovesRecordFilesAndEmptyFolderKeepingTheOrder) {
  add_drive("A");
  add_drive("B");
  add_drive("C");
  // The middle one of three is forgotten, so a removal that swapped in the last record would still
  // be legal for the set but is excluded by its order only with more records; here the check is
  // that A stays ahead of C.
  forget_mount(tmp_.path() + "/Volumes/B");
  EXPECT_EQ(registered_paths(),
            (std::vector<std::string>{tmp_.path() + "/Volumes/A", tmp_.path() + "/Volumes/C"}));
  for (auto name : {"Volumes/B", "mount-B.log", "B.sock", "B.askpass"}) {
    EXPECT_FALSE(fs::exists(tmp_.path() + "/" + name)) << name;
  }
  // Samples of the neighbours' files, to show that only those of B were deleted.
  for (auto name : {"Volumes/A", "mount-A.log", "C.sock", "C.askpass"}) {
    EXPECT_TRUE(fs::exists(tmp_.path() + "/" + name)) << name;
  }
}

TEST_F(MountRegistryTest, ForgetKeepsAFolderThatStillHoldsFiles) {
  add_drive("A");
  // One file is enough to make rmdir fail. The record and the log go all the same.
  touch(tmp_.path() + "/Volumes/A/kept.txt");
  forget_mount(tmp_.path() + "/Volumes/A");
  EXPECT_TRUE(registered_paths().empty());
  EXPECT_TRUE(fs::exists(tmp_.path() + "/Volumes/A/kept.txt"));
  EXPECT_FALSE(fs::exists(tmp_.path() + "/mount-A.log"));
}

TEST_F(MountRegistryTest, ForgetFindsTheRecordThroughOtherSpellingsOfItsPath) {
  fs::create_directory_symlink(tmp_.path() + "/Volumes", tmp_.path() + "/alias");
  // A trailing slash, a doubled slash, a "." component and a symbolic link: all four lead to the
  // same canonical folder as the path stored in the record.
  const std::string spellings[] = {"/Volumes/A/", "/Volumes//A", "/Volumes/./A", "/alias/A"};
  for (auto& spelling : spellings) {
    // Registered anew each round, because the round before removed both the record and the folder.
    add_drive("A");
    forget_mount(tmp_.path() + spelling);
    EXPECT_TRUE(registered_paths().empty()) << spelling;
    EXPECT_FALSE(fs::exists(tmp_.path() + "/Volumes/A")) << spelling;
  }
}

TEST_F(MountRegistryTest, ForgetWithoutRecordOnlyRemovesAnEmptyFolder) {
  // A registered drive stands by to show that forgetting unknown paths touches neither its record
  // nor its log.
  add_drive("A");
  fs::create_directories(tmp_.path() + "/Volumes/empty");
  fs::create_directories(tmp_.path() + "/Volumes/full");
  touch(tmp_.path() + "/Volumes/full/file");
  forget_mount(tmp_.path() + "/Volumes/empty");
  forget_mount(tmp_.path() + "/Volumes/full");
  // Nothing exists here: rmdir fails and the call returns quietly.
  forget_mount(tmp_.path() + "/Volumes/missing");
  EXPECT_FALSE(fs::exists(tmp_.path() + "/Volumes/empty"));
  EXPECT_TRUE(fs::exists(tmp_.path() + "/Volumes/full/file"));
  EXPECT_EQ(registered_paths(), (std::vector<std::string>{tmp_.path() + "/Volumes/A"}));
  EXPECT_TRUE(fs::exists(tmp_.path() + "/mount-A.log"));
}

TEST_F(MountRegistryTest, ForgetWaitsForAHelperThatEnds) {
  // Not to be used after forget_mount, which erases the element this refers to.
  MountRecord& record = add_drive("A");
  Result<ChildHandle> helper = ChildHandle::start(sleep_request("0.3"));
  ASSERT_TRUE(helper);
  // Noted now, because the handle is moved into the record and the record is gone when the pid is
  // checked.
  pid_t pid = helper.value().pid();
  record.helper = std::make_shared<ChildHandle>(std::move(helper.value()));
  const auto started = std::chrono::steady_clock::now();
  forget_mount(tmp_.path() + "/Volumes/A");
  // It ended on its own before forget_mount returned: gone, and well within the grace.
  EXPECT_NE(::kill(pid, 0), 0);
  // The helper needs 0.3 s and the full grace is 5 s, so a bound of 4 s tells an early return from
  // a wait to the end.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_TRUE(registered_paths().empty());
  EXPECT_FALSE(fs::exists(tmp_.path() + "/Volumes/A"));
}

TEST_F(MountRegistryTest, ForgetKillsAHelperThatOutlivesTheGrace) {
  {
    // 120 s lies far beyond the grace of 5 s, so the helper can only be gone because it was
    // killed. This makes the test take about 5 s.
    Result<ChildHandle> helper = ChildHandle::start(sleep_request("120"));
    ASSERT_TRUE(helper);
    pid_t pid = helper.value().pid();
    MountRecord& record = add_drive("A");
    record.helper = std::make_shared<ChildHandle>(std::move(helper.value()));
    forget_mount(tmp_.path() + "/Volumes/A");
    // The helper is gone: no process with its id is left to signal.
    EXPECT_NE(::kill(pid, 0), 0);
  }
  EXPECT_TRUE(registered_paths().empty());
}

// Unmount programs are fakes that record their arguments; the folders are real.
class UnmountPathTest : public ::testing::Test {
 protected:
  UnmountPathTest()
      : umount_(tmp_.path(), "umount"),
        fusermount_(tmp_.path(), "fusermount3"),
        umount_entry_(Program::Umount, umount_.path()),
        fusermount_entry_(Program::Fusermount3, fusermount_.path()) {}

  // Members are built in this order and destroyed in reverse: the folder comes before the fakes
  // written into it, and the overrides, which need the fakes' paths, come last and are lifted
  // first.
  TempFolder tmp_;
  FakeProgram umount_;
  FakeProgram fusermount_;
  ScopedProgramOverride umount_entry_;
  ScopedProgramOverride fusermount_entry_;
};

TEST_F(UnmountPathTest, NotAMountPointSucceedsWithoutRunningAnything) {
  fs::create_directory(tmp_.path() + "/plain");
  // An existing plain folder and a missing one both count as not mounted, so the call returns
  // before choosing a program.
  for (auto path : {tmp_.path() + "/plain", tmp_.path() + "/missing"}) {
    EXPECT_TRUE(unmount_path(path)) << path;
  }
  EXPECT_TRUE(umount_.calls().empty());
  EXPECT_TRUE(fusermount_.calls().empty());
}

TEST_F(UnmountPathTest, ProgramOrderAndBusyRuleInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string disk = tmp_.path() + "/disk";
  fs::create_directory(disk);
  // A real mount is needed, since unmount_path returns at once for a folder that is not a mount
  // point.
  ASSERT_EQ(mount("none", disk.c_str(), "tmpfs", 0, "size=1m"), 0);

  struct Case {
    const char* name;
    int umount_status;
    const char* umount_err;
    int fuse_status;  // -1: fusermount3 missing
    const char* fuse_err;
    const char* expected;  // nullptr: success
    bool fuse_runs;
  };
  // In "busy from umount alone", umount fails with "busy", then fusermount3 fails with "entry not
  // found". Only the second text is searched, so the result is "err.remote.unmountFailed" and not
  // "err.remote.busy".
  const Case cases[] = {
      {"umount succeeds", 0, "", 0, "", nullptr, false},
      {"fusermount3 succeeds", 32, "", 0, "", nullptr, true},
      {"busy in any case", 32, "", 1, "fusermount3: failed to unmount: Device or resource BUSY\n",
       "err.remote.busy", true},
      {"busy from umount alone", 32, "umount: target is busy.\n", 1, "entry not found\n",
       "err.remote.unmountFailed", true},
      {"fusermount3 missing", 32, "", -1, "", "err.remote.unmountFailed", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New fakes for each case, so that the counts of calls start at zero.
    TempFolder fakes_dir;
    FakeProgram umount(fakes_dir.path(), "umount");
    FakeProgram fuse(fakes_dir.path(), "fusermount3");
    umount.set_status(c.umount_status);
    umount.set_error(c.umount_err);
    fuse.set_status(c.fuse_status);
    fuse.set_error(c.fuse_err);
    ScopedProgramOverride u(Program::Umount, umount.path());
    // A status of -1 points the entry at a file that does not exist, so fusermount3 cannot be
    // started and no call is noted.
    ScopedProgramOverride f(Program::Fusermount3,
                            c.fuse_status < 0 ? fakes_dir.path() + "/none" : fuse.path());
    Status result = unmount_path(disk);
    if (c.expected) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().text(), c.expected);
    } else {
      EXPECT_TRUE(result);
    }
    ASSERT_EQ(umount.calls().size(), 1u);
    // The folder's path is absolute, so it is passed on without a "./" in front.
    EXPECT_EQ(umount.calls()[0].args, std::vector<std::string>{disk});
    if (c.fuse_runs) {
      ASSERT_EQ(fuse.calls().size(), 1u);
      EXPECT_EQ(fuse.calls()[0].args, (std::vector<std::string>{"-u", disk}));
    } else {
      EXPECT_TRUE(fuse.calls().empty());
    }
  }
  EXPECT_TRUE(is_mount_point(disk));  // fakes unmount nothing

  {
    // The overrides of the loop have ended, so the fixture's own fusermount3 is in force again. It
    // must stay unused, because an umount that cannot be started ends the attempt.
    ScopedProgramOverride missing(Program::Umount, tmp_.path() + "/none");
    Status result = unmount_path(disk);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "err.remote.unmountFailed");
    EXPECT_TRUE(fusermount_.calls().empty());
  }
  {
    // Comes last, as the steps before need the tmpfs still mounted.
    ScopedProgramOverride real(Program::Umount, "/usr/bin/umount");
    EXPECT_TRUE(unmount_path(disk));
    EXPECT_FALSE(is_mount_point(disk));
  }
}

TEST_F(UnmountPathTest, AHangingProgramIsKilledAtTheLimitInPrivateNamespace) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string disk = tmp_.path() + "/disk";
  fs::create_directory(disk);
  ASSERT_EQ(mount("none", disk.c_str(), "tmpfs", 0, "size=1m"), 0);
  const std::string hang = tmp_.path() + "/hang";
  // exec makes sleep the very process that is killed at the limit, with no shell in between.
  std::ofstream(hang) << "#!/bin/sh\nexec sleep 120\n";
  fs::permissions(hang, fs::perms::owner_all);
  ScopedProgramOverride u(Program::Umount, hang);
  ScopedProgramOverride f(Program::Fusermount3, hang);
  auto start = std::chrono::steady_clock::now();
  // The limit holds for each program, so the two runs take about 400 ms together. A killed umount
  // counts as failed and leads on to fusermount3, whose empty output gives the general error.
  Status result = unmount_path(disk, std::chrono::milliseconds(200));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "err.remote.unmountFailed");
  // Generous for a slow machine, yet half of the 120 s that a single program left running would
  // take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  // The tmpfs is still mounted, as neither program did anything. It is detached so that the
  // temporary folder can be removed.
  umount2(disk.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandemix::remote
