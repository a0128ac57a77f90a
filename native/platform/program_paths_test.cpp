/*
 * Covers the table itself, the lookup from names back to programs, and both kinds of redirection.
 * The lists below are kept by hand and drive the loops over programs. Redirections belong to the
 * whole process, so each test that makes one also ends it, by scope or by an explicit clear, and
 * then checks that the table's own answer is back.
 */
#include "platform/program_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tandemix {
namespace {

// A new enumerator has to be added here too, or the loops below pass without having looked at it.
constexpr Program kAll[] = {
    Program::Umount,   Program::Mount,      Program::Fusermount3, Program::Curl,
    Program::Ssh,      Program::Sftp,       Program::SshKeyscan,  Program::SshKeygen,
    Program::Sshfs,    Program::Rclone,     Program::Gio,         Program::XTerminalEmulator,
    Program::Diskutil, Program::Hdiutil,    Program::Tmutil,      Program::Osascript,
    Program::Qlmanage, Program::Mdfind,     Program::Security,    Program::Open,
    Program::Pkexec,   Program::Sh,         Program::Chattr,      Program::Rm,
    Program::Find,     Program::Ls,         Program::Losetup,     Program::Dmg2img,
};
constexpr Program kNotAvailable[] = {Program::Diskutil, Program::Hdiutil,  Program::Tmutil,
                                     Program::Osascript, Program::Qlmanage, Program::Mdfind,
                                     Program::Security, Program::Open};

bool available(Program p) {
  for (auto n : kNotAvailable) {
    if (n == p) return false;
  }
  return true;
}

// Folds a failure into text in angle brackets, so it cannot equal an absolute path and the
// comparison prints the message.
std::string path_of(Program p) {
  auto r = program_path(p);
  return r.ok() ? r.value() : "<" + r.error().text() + ">";
}

TEST(ProgramPaths, EveryAvailableEntryIsAnExecutableAbsolutePathNamedAfterItsProgram) {
  for (Program p : kAll) {
    if (!available(p)) continue;
    const std::string path = path_of(p);
    const std::string name(program_name(p));
    EXPECT_EQ(path.front(), '/') << name;
    EXPECT_EQ(path.substr(path.rfind('/') + 1), name);
    // Looks at the real file system, so this test needs the programs installed on the machine that
    // runs it.
    EXPECT_EQ(::access(path.c_str(), X_OK), 0) << path << " is missing: run scripts/setup";
  }
}

TEST(ProgramPaths, EntryMissingHereFailsWithNotFoundAndTheGermanSentence) {
  for (Program p : kNotAvailable) {
    auto r = program_path(p);
    ASSERT_FALSE(r.ok()) << program_name(p);
    EXPECT_EQ(r.error().kind, IoErrorKind::NotFound);
    // The error comes from the table and not from a system call, so it carries no error number.
    EXPECT_EQ(r.error().code, 0);
    EXPECT_EQ(r.error().text(), std::string(program_name(p)) + " ist auf diesem System nicht verfügbar");
  }
}

TEST(ProgramPaths, NamesAndOriginalPlatformPathsLeadToTheirEntry) {
  const std::pair<const char*, std::optional<Program>> cases[] = {
      {"/sbin/umount", Program::Umount},        {"/sbin/mount", Program::Mount},
      {"/usr/sbin/diskutil", Program::Diskutil}, {"diskutil", Program::Diskutil},
      {"/usr/bin/osascript", Program::Osascript}, {"osascript", Program::Osascript},
      {"/usr/bin/open", Program::Open},          {"open", Program::Open},
      {"/usr/bin/curl", Program::Curl},          {"/usr/bin/ssh-keyscan", Program::SshKeyscan},
      {"sshfs", Program::Sshfs},                 {"rclone", Program::Rclone},
      {"/bin/umount", Program::Umount},
      {"/bin/cp", std::nullopt},                 {"umount ", std::nullopt},
      {"/tmp/umount", std::nullopt},             {"", std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(program_for_name(name), expected) << name;
  // The round trip also exposes an enumerator without a row: entry_of would fall back to the first
  // row, and its name "umount" would lead to Umount instead of p.
  for (Program p : kAll) EXPECT_EQ(program_for_name(program_name(p)), p) << program_name(p);
}

TEST(ProgramPaths, SearchPathInTheEnvironmentChoosesNothing) {
  const char* old = std::getenv("PATH");
  // Copied before the change, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("PATH", "/tmp/attacker:/tmp", 1);
  const std::string umount = path_of(Program::Umount);
  ::setenv("PATH", saved.c_str(), 1);
  // Compared after the environment is restored, so a failure does not carry the altered search
  // path into later tests.
  EXPECT_EQ(umount, "/bin/umount");
}

TEST(ProgramPaths, ScopedOverridesNestAndRestore) {
  {
    ScopedProgramOverride outer(Program::Diskutil, "/fakes/outer");
    EXPECT_EQ(path_of(Program::Diskutil), "/fakes/outer");
    {
      ScopedProgramOverride inner(Program::Diskutil, "/fakes/inner");
      ScopedProgramOverride other(Program::Umount, "/fakes/umount");
      EXPECT_EQ(path_of(Program::Diskutil), "/fakes/inner");
      EXPECT_EQ(path_of(Program::Umount), "/fakes/umount");
    }
    // The inner override had saved "/fakes/outer" and put it back, whereas the one for umount had
    // found nothing and erased its entry.
    EXPECT_EQ(path_of(Program::Diskutil), "/fakes/outer");
    EXPECT_EQ(path_of(Program::Umount), "/bin/umount");
    EXPECT_TRUE(program_is_redirected(Program::Diskutil));
    EXPECT_FALSE(program_is_redirected(Program::Umount));
  }
  // With no override left, diskutil is again a program without a path here.
  EXPECT_FALSE(program_path(Program::Diskutil).ok());
  EXPECT_FALSE(program_is_redirected(Program::Diskutil));
}

TEST(ProgramPaths, OverridesOnManyThreadsEachSeeTheirOwnAndLeaveTheTableClean) {
  // One program per thread: overrides of the same program from several threads could end out of
  // order and restore each other's paths. All four lack a path on this system, so an entry left
  // behind would show as a success at the end.
  const Program mine[] = {Program::Hdiutil, Program::Tmutil, Program::Mdfind, Program::Qlmanage};
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (Program p : mine) {
    threads.emplace_back([p, &wrong] {
      for (int i = 0; i < 2000; ++i) {
        const std::string path = "/fakes/" + std::string(program_name(p)) + std::to_string(i);
        ScopedProgramOverride o(p, path);
        // Counted in an atomic and judged after the join, so the threads share nothing else of the
        // test's own.
        if (path_of(p) != path) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  for (Program p : mine) EXPECT_FALSE(program_path(p).ok()) << program_name(p);
}

TEST(ProgramPaths, FolderOfFakesRedirectsEveryEntryBehindScopedOverrides) {
  EXPECT_FALSE(use_program_folder("fakes").ok()) << "a relative folder must be refused";
  EXPECT_FALSE(use_program_folder("").ok());
  // The trailing slash has to go, or the paths below would contain a double one.
  ASSERT_TRUE(use_program_folder("/opt/fakes/").ok());
  EXPECT_EQ(path_of(Program::Umount), "/opt/fakes/umount");
  // A program with no path of its own is redirected as well, since the folder is asked before the
  // table.
  EXPECT_EQ(path_of(Program::Open), "/opt/fakes/open");
  EXPECT_TRUE(program_is_redirected(Program::Mount));
  {
    ScopedProgramOverride o(Program::Open, "/elsewhere/open");
    // The override wins while it lives, although the folder is still set.
    EXPECT_EQ(path_of(Program::Open), "/elsewhere/open");
  }
  // The folder has no scope that ends it; left set, it would redirect programs in later tests of
  // the same process.
  clear_program_folder();
  EXPECT_EQ(path_of(Program::Umount), "/bin/umount");
  EXPECT_FALSE(program_is_redirected(Program::Mount));
  EXPECT_FALSE(program_path(Program::Open).ok());
}

}  // namespace
}  // namespace tandemix
