/*
 * Runs zip_extract on archives made by /usr/bin/zip or built entry by entry with zip_craft, and
 * compares the exact error text and the files left behind. Temporary folders are made beside the
 * target, so listing the surrounding folder shows whether a failed run cleaned up. The size total
 * is also tested on its own through add_declared_size. Two tests depend on special rights: one
 * mounts a small tmpfs, the other needs root in order to unpack as an unprivileged user.
 */
#include "browse/zip_unpack.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "browse/zip_craft_test_util.h"
#include "platform/child_process.h"
#include "platform/free_space.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using zip_craft::Entry;

// Every name in the folder, recursively, relative to it ("a", "a/b"); folders end in "/".
std::set<std::string> tree(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty set instead of an
  // exception, so an empty result also fits a missing folder.
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it) {
    // is_directory() follows links, so the extra test keeps a link to a folder from being listed
    // as a folder.
    names.insert(fs::relative(it->path(), folder).string() + (it->is_directory() && !it->is_symlink() ? "/" : ""));
  }
  return names;
}

// A file that cannot be opened reads as "", so comparing with non-empty text fails for a missing
// file too.
std::string content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool run(std::vector<std::string> argv, const std::string& cwd = "") {
  ChildRequest request;
  request.program = argv.front();
  request.args.assign(argv.begin() + 1, argv.end());
  // With cwd "/t", the call {"/usr/bin/zip", "-q"} becomes "/usr/bin/env -C /t /usr/bin/zip -q".
  if (!cwd.empty()) {
    request.program = "/usr/bin/env";
    request.args = {"-C", cwd};
    request.args.insert(request.args.end(), argv.begin(), argv.end());
  }
  auto outcome = run_child(std::move(request));
  return outcome.ok() && outcome.value().succeeded();
}

class ZipExtractTest : public ::testing::Test {
 protected:
  // Nothing beside the archive and the wanted names: no temporary folder, no target.
  std::set<std::string> left_in_tmp() { return tree(tmp_.path()); }
  // Must stay the first member, because the initialisers of archive_ and out_ use it.
  test_support::TempFolder tmp_;
  const std::string archive_ = tmp_ / "a.zip";
  const std::string out_ = tmp_ / "out";
};

TEST_F(ZipExtractTest, AnArchiveMadeByZipUnpacksWithItsFoldersAndMissingParentsAreMade) {
  fs::create_directories(tmp_ / "src/docs/e");
  std::ofstream(tmp_ / "src/docs/a.txt") << "hello";
  // Running inside "src" makes the stored names start with "docs/". The empty folder "e" gets an
  // entry of its own.
  ASSERT_TRUE(run({"/usr/bin/zip", "-q", "-r", archive_, "docs"}, tmp_ / "src"));
  EXPECT_EQ(zip_extract(archive_, tmp_ / "new/parents/out"), std::nullopt);
  EXPECT_EQ(tree(tmp_ / "new/parents/out"), (std::set<std::string>{"docs/", "docs/a.txt", "docs/e/"}));
  EXPECT_EQ(content(tmp_ / "new/parents/out/docs/a.txt"), "hello");
}

TEST_F(ZipExtractTest, AnExistingTargetIsRefusedAndNothingIsLeft) {
  zip_craft::write(archive_, {zip_craft::stored("a.txt", "a")});
  fs::create_directory(out_);
  EXPECT_EQ(zip_extract(archive_, out_), "Ziel existiert bereits: " + out_);
  EXPECT_EQ(left_in_tmp(), (std::set<std::string>{"a.zip", "out/"}));
}

TEST_F(ZipExtractTest, NamesThatClimbOutAreSkippedAndTheRestIsUnpacked) {
  const std::string outside_abs = "/etc/x-tandemix-test";
  // "a/../b" would stay inside the folder but is skipped like the others, since one ".." component
  // is enough. No "a/" appears either, because the name is checked before parents are made.
  zip_craft::write(archive_, {zip_craft::stored("../evil", "e"), zip_craft::stored(outside_abs, "x"),
                              zip_craft::stored("a/../b", "b"), zip_craft::stored("a/../../b", "b"),
                              zip_craft::stored("./ok.txt", "ok"), zip_craft::stored("d/", "", 040755)});
  EXPECT_EQ(zip_extract(archive_, out_), std::nullopt);
  EXPECT_EQ(tree(out_), (std::set<std::string>{"ok.txt", "d/"}));
  EXPECT_FALSE(fs::exists(tmp_ / "evil"));
  EXPECT_FALSE(fs::exists(outside_abs));
  // This is where "a/../../b" would land when joined to a folder beside the archive.
  EXPECT_FALSE(fs::exists(tmp_ / "b"));
}

TEST_F(ZipExtractTest, ALinkEntryBecomesAFileAndNothingIsWrittenThroughIt) {
  fs::create_directory(tmp_ / "outside");
  // Mode 0120777 marks a symbolic link. "l" is still written as a plain file, so making the parent
  // folder "l" for "l/x" fails and the whole run is undone.
  zip_craft::write(archive_, {zip_craft::stored("l", tmp_ / "outside", 0120777), zip_craft::stored("l/x", "x")});
  EXPECT_EQ(zip_extract(archive_, out_), "Not a directory (os error 20)");
  EXPECT_TRUE(fs::is_empty(tmp_ / "outside"));
  EXPECT_EQ(left_in_tmp(), (std::set<std::string>{"a.zip", "outside/"}));

  zip_craft::write(archive_, {zip_craft::stored("l", tmp_ / "outside", 0120777)});
  EXPECT_EQ(zip_extract(archive_, out_), std::nullopt);
  EXPECT_FALSE(fs::is_symlink(out_ + "/l"));
  // The link's target path ends up as the file's content.
  EXPECT_EQ(content(out_ + "/l"), tmp_ / "outside");
}

TEST_F(ZipExtractTest, ADuplicateOrEncryptedEntryFailsTheWholeRun) {
  // The file is created with O_EXCL, so the second "a" fails instead of overwriting the first.
  zip_craft::write(archive_, {zip_craft::stored("a", "1"), zip_craft::stored("a", "2")});
  EXPECT_EQ(zip_extract(archive_, out_), "File exists (os error 17)");
  EXPECT_EQ(left_in_tmp(), std::set<std::string>{"a.zip"});

  // zip adds to an archive that already exists, so the old one has to go first. The second call
  // below relies on the same behaviour to put an encrypted entry beside a plain one.
  fs::remove(archive_);
  std::ofstream(tmp_ / "plain.txt") << "plain";
  std::ofstream(tmp_ / "secret.txt") << "secret";
  ASSERT_TRUE(run({"/usr/bin/zip", "-q", archive_, "plain.txt"}, tmp_.path()));
  ASSERT_TRUE(run({"/usr/bin/zip", "-q", "-P", "pw", archive_, "secret.txt"}, tmp_.path()));
  EXPECT_EQ(zip_extract(archive_, out_), "unsupported Zip archive: Password required to decrypt file");
  EXPECT_FALSE(fs::exists(out_));
}

// libzip reads a deflated entry to the end of its stream whatever size it declares.
TEST_F(ZipExtractTest, AnUnderstatedEntryStopsAtItsDeclaredSize) {
  // The chunk that would pass 1000 bytes is refused before it is written. "first.txt" is already
  // unpacked by then and goes away with the temporary folder.
  zip_craft::write(archive_, {zip_craft::stored("first.txt", "1"),
                              zip_craft::deflated("bomb", std::string(4 << 20, '\0'), 1000)});
  EXPECT_EQ(zip_extract(archive_, out_), "invalid Zip archive: Zip archive inconsistent");
  EXPECT_EQ(left_in_tmp(), std::set<std::string>{"a.zip"});
}

TEST_F(ZipExtractTest, DamagedContentAndNoArchiveAtAllAreNamed) {
  Entry damaged = zip_craft::stored("a.txt", "content");
  // Content and sizes stay right, so what fails is the checksum comparison.
  damaged.crc ^= 1;
  zip_craft::write(archive_, {damaged});
  EXPECT_EQ(zip_extract(archive_, out_), "Invalid checksum");
  // The temporary folder is made before the archive is opened, so these two failures have
  // something to clean up as well.
  std::ofstream(tmp_ / "text.zip") << "not an archive";
  EXPECT_EQ(zip_extract(tmp_ / "text.zip", out_), "invalid Zip archive: Not a zip archive");
  EXPECT_EQ(zip_extract(tmp_ / "missing.zip", out_), "No such file or directory (os error 2)");
  EXPECT_EQ(left_in_tmp(), (std::set<std::string>{"a.zip", "text.zip"}));
}

TEST_F(ZipExtractTest, HundredThousandEntriesUnpackAndOneMoreIsRefusedBeforeAnyIsWritten) {
  std::vector<Entry> entries;
  // Empty files: a folder of 100000 sub-folders takes far longer to remove again.
  for (int i = 0; i < 100000; ++i) entries.push_back(zip_craft::stored("f" + std::to_string(i), ""));
  zip_craft::write(archive_, entries);
  EXPECT_EQ(zip_extract(archive_, out_), std::nullopt);
  // The last entry's file shows that the run went through to the end.
  EXPECT_TRUE(fs::is_regular_file(out_ + "/f99999"));

  entries.push_back(zip_craft::stored("one-more", ""));
  zip_craft::write(tmp_ / "b.zip", entries);
  // Uses a fresh target, since the existing out_ would be refused before the entries are counted.
  EXPECT_EQ(zip_extract(tmp_ / "b.zip", tmp_ / "out2"), "ZIP enthält zu viele Einträge (maximal 100000)");
  EXPECT_FALSE(fs::exists(tmp_ / "out2"));
}

TEST(ZipDeclaredSize, TwentyGibibytesPassOneByteMoreFailsAndAnOverflowIsInvalid) {
  const std::uint64_t gib20 = 20ull << 30;
  // The limit itself still passes: 20 GiB - 10 plus 10 is exactly 20 GiB. In the last case 1 +
  // UINT64_MAX would wrap to 0 and look small, so the overflow is tested before the addition.
  const struct {
    std::vector<std::uint64_t> sizes;
    std::optional<std::string> answer;
  } cases[] = {
      {{gib20}, std::nullopt},
      {{gib20 - 10, 10}, std::nullopt},
      {{gib20, 1}, "ZIP entpackt mehr als 20 GiB und wurde aus Sicherheitsgründen abgebrochen"},
      {{1, UINT64_MAX}, "ZIP-Größe ist ungültig"},
  };
  for (const auto& c : cases) {
    std::uint64_t total = 0;
    std::optional<std::string> answer;
    for (std::uint64_t size : c.sizes) {
      // Stops at the first refusal; an empty answer after the loop means that every size was
      // accepted.
      if ((answer = add_declared_size(total, size))) break;
    }
    EXPECT_EQ(answer, c.answer);
  }
}

// Six entries that claim four billion bytes each cross 20 GiB at the sixth: the run stops there
// and takes what it wrote with it.
TEST_F(ZipExtractTest, TheSizeLimitStopsTheRunAtTheCrossingEntry) {
  std::vector<Entry> entries = {zip_craft::stored("real.txt", "r")};
  // Five claims and the one real byte make 20,000,000,001, below the limit of 21,474,836,480; the
  // sixth brings 24,000,000,001. The names end in "/", which shows that sizes declared by folder
  // entries count too. The sizes are added up before the first write, so "real.txt" is not
  // created.
  for (int i = 0; i < 6; ++i) {
    Entry claims = zip_craft::stored("big" + std::to_string(i) + "/", "", 040755);
    claims.declared_size = 4'000'000'000u;
    entries.push_back(claims);
  }
  zip_craft::write(archive_, entries);
  EXPECT_EQ(zip_extract(archive_, out_), "ZIP entpackt mehr als 20 GiB und wurde aus Sicherheitsgründen abgebrochen");
  EXPECT_EQ(left_in_tmp(), std::set<std::string>{"a.zip"});
}

// On a volume of 100 MiB, what leaves 64 MiB free unpacks; an archive that declares more,
// honestly or as a small bomb, is refused before a byte is written.
TEST_F(ZipExtractTest, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeWriting) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string volume = tmp_ / "volume";
  fs::create_directory(volume);
  ASSERT_EQ(mount("none", volume.c_str(), "tmpfs", 0, "size=100m"), 0);
  // Rounded down to whole MiB, as in the message.
  const std::uint64_t free_mib = free_bytes_for_user(volume).value() >> 20;
  // The need is rounded up to whole MiB. The byte of "first.txt", 40 MiB and the reserve of 64 MiB
  // come to 104 MiB and one byte, hence 105. For the bomb, 1 + 3,000,000,000 + 67,108,864 bytes is
  // just over 2925 MiB, hence 2926.
  const struct {
    const char* fact;
    Entry entry;
    // The expected texts are split after the separator because a hex escape would swallow the
    // digits that follow it.
    std::optional<std::string> answer;
  } cases[] = {
      {"one MiB fits", zip_craft::deflated("fits", std::string(1 << 20, 'x'), 1 << 20), std::nullopt},
      {"forty MiB and the reserve do not", zip_craft::deflated("big", std::string(40 << 20, 'x'), 40 << 20),
       "err.zip.noSpace\x1f" "105\x1f" + std::to_string(free_mib)},
      {"a small entry claiming 3 GB is not unpacked to find out", zip_craft::deflated("bomb", std::string(1 << 20, '\0'), 3'000'000'000u),
       "err.zip.noSpace\x1f" "2926\x1f" + std::to_string(free_mib)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fact);
    zip_craft::write(archive_, {zip_craft::stored("first.txt", "1"), c.entry});
    const std::string out = volume + "/out";
    EXPECT_EQ(zip_extract(archive_, out), c.answer);
    if (c.answer) {
      EXPECT_EQ(tree(volume), std::set<std::string>{});
    }
    // Without this, the next case would meet an existing target and have less free space.
    fs::remove_all(out);
  }
  // Has to happen before tmp_ is removed, since a folder cannot be deleted while something is
  // mounted on it.
  umount2(volume.c_str(), MNT_DETACH);
}

TEST_F(ZipExtractTest, UnderAnUnwritableParentNoTemporaryFolderIsLeft) {
  // The unprivileged run takes this branch: it only unpacks from the prepared folder and hands
  // back its answer. Root could not show the refusal itself, because permission bits do not stop
  // it.
  if (test_support::running_unprivileged()) {
    const std::string f = test_support::unprivileged_fixture();
    const auto answer = zip_extract(f + "/a.zip", f + "/locked/out");
    test_support::answer_from_unprivileged(answer.value_or("(unpacked)"));
    return;
  }
  // Others may enter this folder and read the archive, so the refusal has to come from creating
  // the temporary folder inside "locked".
  fs::permissions(tmp_.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  zip_craft::write(archive_, {zip_craft::stored("a.txt", "a")});
  fs::permissions(archive_, fs::perms::owner_read | fs::perms::others_read);
  fs::create_directory(tmp_ / "locked");
  const auto seen = test_support::ask_unprivileged(tmp_.path());
  if (!seen) GTEST_SKIP() << "needs root to switch users";
  EXPECT_EQ(*seen, "Permission denied (os error 13)");
  EXPECT_TRUE(fs::is_empty(tmp_ / "locked"));
}

}  // namespace
}  // namespace tandemix
