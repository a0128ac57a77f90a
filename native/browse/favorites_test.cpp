/*
 * Exercises loading and saving against real files in temporary folders, from the exact bytes
 * written to full disks, killed processes and missing rights. Most tests use the fixture, which
 * points XDG_DATA_HOME at a fresh folder so that the user's own list is not touched. Cases that
 * need another environment, user or mount namespace run the same test again in a child process; an
 * environment variable or a helper's answer tells the child which branch to take, and the parent
 * compares what comes back.
 */
#include "browse/favorites.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/user_account.h"
#include "../../tests/support/rerun_test.h"
#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using test_support::TempFolder;

// A file that cannot be opened gives an empty string, so a missing file and an empty one look
// alike here.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line loads it. The folder must already exist.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Favourites kept in a fresh settings folder: XDG_DATA_HOME points into a temporary folder.
class FavoritesTest : public ::testing::Test {
 protected:
  // The order of these members matters: the three below are initialised from temp_ and must be
  // declared after it.
  TempFolder temp_;
  ScopedEnv data_{"XDG_DATA_HOME", temp_.path()};
  const std::string folder_ = temp_ / "Tandemix";
  const std::string file_ = folder_ + "/favorites.json";

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // the test goes on with an empty list.
  std::vector<Favorite> loaded() {
    const auto list = load_favorites();
    EXPECT_TRUE(list.ok()) << (list.ok() ? "" : list.error().text());
    return list.ok() ? list.value() : std::vector<Favorite>{};
  }
  // The counterpart of loaded(): a load that succeeds is the failure here and gives an empty text.
  std::string load_error() {
    const auto list = load_favorites();
    EXPECT_FALSE(list.ok());
    return list.ok() ? "" : list.error().text();
  }
  // Files of the settings folder other than the list itself (temporary or kept ones).
  std::vector<std::string> other_files() {
    std::vector<std::string> names;
    // Iterating over a folder that does not exist would throw, and a test may ask before anything
    // has created it.
    if (!fs::exists(folder_)) return names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().filename() != "favorites.json") names.push_back(entry.path().filename());
    }
    return names;
  }
};

TEST_F(FavoritesTest, TheFileIsWrittenInItsExactFormatAndReadBack) {
  const std::vector<Favorite> list = {
      {"Ä \"q\" \\ tab\there", "\U0001F4C1", "/a/Ä"},
      {"ctl\x01", "\u2B07\uFE0F", "/b"},
  };
  ASSERT_TRUE(save_favorites(list).ok());
  EXPECT_EQ(read_file(file_),
            "[\n"
            "  {\n"
            "    \"name\": \"Ä \\\"q\\\" \\\\ tab\\there\",\n"
            "    \"icon\": \"\U0001F4C1\",\n"
            "    \"path\": \"/a/Ä\"\n"
            "  },\n"
            "  {\n"
            "    \"name\": \"ctl\\u0001\",\n"
            "    \"icon\": \"\u2B07\uFE0F\",\n"
            "    \"path\": \"/b\"\n"
            "  }\n"
            "]");
  EXPECT_EQ(loaded(), list);

  // A saved empty list stays empty on loading; the defaults stand in only for a missing file.
  ASSERT_TRUE(save_favorites({}).ok());
  EXPECT_EQ(read_file(file_), "[]");
  EXPECT_EQ(loaded(), std::vector<Favorite>{});
}

// A folder whose name is not UTF-8 is stored by the escape of its byte and comes back whole.
TEST_F(FavoritesTest, BytesThatAreNotUtf8AreSavedAndLoadedBackExactly) {
  const std::vector<Favorite> list = {{"d\xE9", "\U0001F4C1", "/tmp/x/d\xE9\xFF"}};
  ASSERT_TRUE(save_favorites(list).ok());
  const std::string text = read_file(file_);
  EXPECT_NE(text.find(R"("path": "/tmp/x/d\udce9\udcff")"), std::string::npos) << text;
  EXPECT_EQ(loaded(), list);
}

TEST_F(FavoritesTest, LenientReadingKeepsOnlyTheThreeMembers) {
  fs::create_directories(folder_);
  // One file mixes both accepted element forms: an object with an unknown key and its members in
  // another order, and a positional array. The white space around the list must not matter either.
  write_file(file_, "  [{\"colour\": \"red\", \"path\": \"/p\", \"icon\": \"i\", \"name\": \"n\"},\n"
                    "   [\"N2\", \"I2\", \"/p2\"]]\n\n");
  EXPECT_EQ(loaded(), (std::vector<Favorite>{{"n", "i", "/p"}, {"N2", "I2", "/p2"}}));
  // Only the three members survive loading, so the next save drops the unknown key from the file
  // for good.
  ASSERT_TRUE(save_favorites(loaded()).ok());
  EXPECT_EQ(read_file(file_).find("colour"), std::string::npos);
}

// What fails to load is reported with the reader's or the system's text, and left alone.
TEST_F(FavoritesTest, ADamagedFileFailsToLoadAndIsLeftUntouched) {
  struct Case {
    const char* fact;
    std::string content;
    std::string error_start;
  };
  // The rows follow the checks of parse_favorites: syntax, then the array, then each element. The
  // last row is refused earliest, by the UTF-8 comparison, and gives Linux's text for EILSEQ.
  const Case cases[] = {
      {"an empty file is no list", "", "[json.exception.parse_error.101] parse error at line 1, column 1"},
      {"a cut-off file", "[{\"name\": \"a\"", "[json.exception.parse_error.101] parse error at line 1"},
      {"text after the array", "[] x", "[json.exception.parse_error.101]"},
      {"an object", "{}", "expected an array of Favorite objects, found an object"},
      {"a member missing", "[{\"name\": \"a\", \"path\": \"/a\"}]",
       "element 0: Favorite key \"icon\": expected a string, found no value"},
      {"a member that is no text", "[{\"name\": 1, \"icon\": \"i\", \"path\": \"/a\"}]",
       "element 0: Favorite key \"name\": expected a string, found number 1"},
      {"a short array element", "[[\"a\", \"b\"]]", "element 0: expected a Favorite array of 3 values, found an array of 2"},
      {"raw bytes that are not UTF-8", "[{\"name\": \"\xE9\", \"icon\": \"i\", \"path\": \"/a\"}]",
       "Invalid or incomplete multibyte or wide character (os error 84)"},
  };
  fs::create_directories(folder_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fact);
    write_file(file_, c.content);
    const std::string error = load_error();
    // Only the start is compared, so the remaining wording of the JSON library's message is not
    // fixed by this test.
    EXPECT_EQ(error.substr(0, c.error_start.size()), c.error_start) << error;
    // Loading must neither repair nor move the file; setting it aside is left to the next save.
    EXPECT_EQ(read_file(file_), c.content);
    EXPECT_EQ(other_files(), std::vector<std::string>{});
  }
}

TEST_F(FavoritesTest, SavingOverADamagedFileKeepsItAsDamagedFirst) {
  fs::create_directories(folder_);
  // An older kept copy is already there, so the rename has to replace it rather than fail.
  write_file(folder_ + "/favorites.json.damaged", "older");
  write_file(file_, "{");
  ASSERT_TRUE(save_favorites({{"Home", "h", "/h"}}).ok());
  EXPECT_EQ(read_file(folder_ + "/favorites.json.damaged"), "{");
  EXPECT_EQ(loaded(), (std::vector<Favorite>{{"Home", "h", "/h"}}));
  // A good file is simply replaced.
  ASSERT_TRUE(save_favorites({{"A", "a", "/a"}, {"B", "b", "/b"}}).ok());
  // Still the text of the first damaged file: had the second save kept a copy as well, the "Home"
  // list would stand here.
  EXPECT_EQ(read_file(folder_ + "/favorites.json.damaged"), "{");
  EXPECT_EQ(loaded().size(), 2u);
}

TEST_F(FavoritesTest, TheFolderIsCreatedButWithoutAFileTheDefaultsAreNotWritten) {
  // The defaults are built below the home folder, so HOME is set to a path of this test instead of
  // the user's own.
  ScopedEnv home("HOME", temp_ / "home");
  EXPECT_EQ(loaded().size(), 8u);
  // Even a load creates the settings folder, since favorites_file_path does so before the file is
  // looked for.
  EXPECT_TRUE(fs::is_directory(folder_));
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(FavoritesTest, AFileInPlaceOfTheFolderGivesTheSystemsTextToBoth) {
  // With a plain file at the folder's place, creating the folder fails before the list is looked
  // at. That is why load and save report the same text, and why the load does not answer the
  // defaults.
  write_file(folder_, "not a folder");
  EXPECT_EQ(load_error(), "Not a directory (os error 20)");
  const Status saved = save_favorites({});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().text(), "Not a directory (os error 20)");
  EXPECT_EQ(read_file(folder_), "not a folder");
}

TEST_F(FavoritesTest, ReplacingKeepsTheFilesPermissionsAndANewFileFollowsTheUmask) {
  // The mask belongs to the whole process, so it is fixed for the expected result (0666 without
  // 022 is 0644) and put back below.
  const mode_t old_mask = umask(022);
  ASSERT_TRUE(save_favorites({}).ok());
  EXPECT_EQ(fs::status(file_).permissions(), static_cast<fs::perms>(0644));
  // 0600 is not what the mask would give a new file, so finding it again after the save shows that
  // the old permissions were carried over.
  fs::permissions(file_, static_cast<fs::perms>(0600));
  ASSERT_TRUE(save_favorites({{"a", "b", "/c"}}).ok());
  EXPECT_EQ(fs::status(file_).permissions(), static_cast<fs::perms>(0600));
  umask(old_mask);
  EXPECT_EQ(other_files(), std::vector<std::string>{});
}

// A save that fails on the way (here: the disk is full) leaves the old file as it was and no
// temporary file behind. A tiny tmpfs in a private mount namespace fills up for real.
TEST_F(FavoritesTest, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  // The mount point has to exist before the tmpfs can be mounted on it.
  fs::create_directories(folder_);
  ASSERT_EQ(mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=8k"), 0) << strerror(errno);
  ASSERT_TRUE(save_favorites({{"old", "o", "/old"}}).ok());
  const std::string old_text = read_file(file_);
  // Two pages at most: the old file holds one, the new list needs more than the other.
  const std::vector<Favorite> big(200, Favorite{"a long enough name", "\U0001F4C1", "/some/folder/path"});
  // Each entry takes about 95 bytes of indented text, so 200 of them need some 19,000 bytes, far
  // more than the one page that is left.
  const Status saved = save_favorites(big);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().text(), "No space left on device (os error 28)");
  EXPECT_EQ(read_file(file_), old_text);
  EXPECT_EQ(other_files(), std::vector<std::string>{});
  // A folder that is a mount point cannot be removed, so the tmpfs is detached before the fixture
  // clears its temporary folder.
  umount2(folder_.c_str(), MNT_DETACH);
}

// A program killed in the middle of saving leaves one whole list: the old or the new one.
TEST_F(FavoritesTest, AKillAtAnyMomentLeavesAFileThatLoadsWhole) {
  // The two lists differ in content and length, so a cut-off or mixed file could equal neither of
  // them.
  const std::vector<Favorite> small = {{"small", "s", "/s"}};
  const std::vector<Favorite> big(300, Favorite{"big", "\U0001F4C1", "/a/folder/of/some/length"});
  ASSERT_TRUE(save_favorites(small).ok());
  // A fixed seed gives the same series of delays in each run, though the moment the kill hits
  // still depends on scheduling.
  std::mt19937 random(20);
  for (int round = 0; round < 40; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child saves the two lists in turn without end, starting with the small one. It never
      // returns into the test framework; only the signal ends it.
      for (bool which = false;; which = !which) save_favorites(which ? big : small);
    }
    // Waits between 0 and just under 20 milliseconds, so that the rounds stop the child at
    // different points of a save.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up.
    kill(child, SIGKILL);
    // Once the child has been reaped nothing writes to the file any more, and the load below sees
    // its final state.
    waitpid(child, nullptr, 0);
    const auto list = load_favorites();
    ASSERT_TRUE(list.ok()) << "round " << round << ": " << list.error().text();
    // Either list is right, as the kill may come before or after a replacement. Temporary files
    // are not checked, because a killed process cannot remove its own.
    ASSERT_TRUE(list.value() == small || list.value() == big) << "round " << round;
  }
}

// The user's folders as the user-dirs settings name them, else the usual names below home; a
// child process each, since the settings are read once per process.
TEST(DefaultFavorites, FollowTheUserFoldersWhereTheyAreSet) {
  struct Case {
    const char* fact;
    const char* user_dirs;  // content of user-dirs.dirs, or nullptr for none
    std::vector<std::string> paths;  // below home, for Desktop … Filme
  };
  // In the last case the documents folder is set to the home itself; that counts as not set, so
  // the path expected for it is the usual "Documents".
  const std::vector<Case> cases = {
      {"no settings file", nullptr, {"Desktop", "Documents", "Downloads", "Pictures", "Music", "Movies"}},
      {"only documents named", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       {"Desktop", "Dokumente", "Downloads", "Pictures", "Music", "Movies"}},
      {"all named, one of them the home itself",
       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
       "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
       {"Schreibtisch", "Documents", "Downloads", "Bilder", "Musik", "Videos"}},
  };
  // With the variable set this is the child process: it checks the one case of that index and
  // returns before the loop that starts the children.
  if (const char* index = std::getenv("TANDEMIX_TEST_CASE")) {
    const Case& c = cases.at(std::stoul(index));
    const std::string home = std::getenv("HOME");
    const auto list = load_favorites();
    ASSERT_TRUE(list.ok()) << list.error().text();
    const std::vector<std::pair<std::string, std::string>> named = {
        {"Home", "\U0001F3E0"},  {"Desktop", "\U0001F5A5"}, {"Dokumente", "\U0001F4C4"},
        {"Downloads", "\u2B07\uFE0F"}, {"Bilder", "\U0001F5BC"}, {"Musik", "\U0001F3B5"},
        {"Filme", "\U0001F3AC"}, {"Programme", "\U0001F9F0"}};
    ASSERT_EQ(list.value().size(), named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
      // The first entry is the home and the last a fixed path; those between are shifted by one
      // against c.paths. In the second case i = 2 takes paths[1], giving home + "/Dokumente".
      std::string path = i == 0 ? home : i == 7 ? "/usr/share/applications" : home + "/" + c.paths[i - 1];
      EXPECT_EQ(list.value()[i], (Favorite{named[i].first, named[i].second, path})) << i;
    }
    // Answering the defaults must not store them, or later changes to the user's folders would no
    // longer show.
    EXPECT_FALSE(fs::exists(std::string(std::getenv("XDG_DATA_HOME")) + "/Tandemix/favorites.json"));
    return;
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].fact);
    TempFolder home;
    fs::create_directories(home / ".config");
    // Without content no settings file is written, which is the case of the usual names.
    if (cases[i].user_dirs) write_file(home / ".config/user-dirs.dirs", cases[i].user_dirs);
    // Each child gets a home and XDG folders of its own, so neither the user's real settings nor
    // an earlier case can reach it.
    EXPECT_EQ(test_support::rerun_test({"/usr/bin/env"}, test_support::current_test_name(),
                                       {{"TANDEMIX_TEST_CASE", std::to_string(i)},
                                        {"HOME", home.path()},
                                        {"XDG_CONFIG_HOME", home / ".config"},
                                        {"XDG_DATA_HOME", home / ".local/share"}}),
              "");
  }
}

TEST(FavoritesFolder, WithEmptyHomeComesFromTheUserDatabaseAndWithoutAnyIsNotFound) {
  // The branch for the child process that is started at the end of this test under an unknown user
  // id.
  if (std::getenv("TANDEMIX_TEST_NO_ACCOUNT")) {
    // The test program's own set-up may have chosen a home again: take it away.
    ScopedEnv no_home("HOME", nullptr);
    // Both sources have to be gone, since an absolute XDG_DATA_HOME alone would be enough to name
    // the folder.
    ScopedEnv no_data("XDG_DATA_HOME", nullptr);
    const auto file = favorites_file_path();
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().text(), "config dir nicht gefunden");
    const auto list = load_favorites();
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error().text(), "config dir nicht gefunden");
    return;
  }
  {
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    // An empty HOME counts as none, so the home comes from the user database.
    ScopedEnv home("HOME", "");
    const auto account = real_user_account();
    ASSERT_TRUE(account && !account->home.empty());
    // A home of "/" already ends in the separator and gets no second one; "/root" gives
    // "/root/.local/share/Tandemix".
    EXPECT_EQ(favorites_folder(), account->home + (account->home == "/" ? "" : "/") + ".local/share/Tandemix");
  }
  // Changing the user id needs root. The check above has already run by then, so it counts even
  // where the rest is skipped.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user without an account";
  // A user id that the user database does not know, with no HOME and no XDG_DATA_HOME.
  EXPECT_EQ(test_support::rerun_test({"/usr/bin/setpriv", "--reuid=54321", "--regid=54321", "--clear-groups"},
                                     test_support::current_test_name(),
                                     {{"TANDEMIX_TEST_NO_ACCOUNT", "1"}, {"HOME", std::nullopt},
                                      {"XDG_DATA_HOME", std::nullopt}}),
            "");
}

// Root reads every file: the unreadable case runs as an unprivileged user.
TEST(FavoritesUnreadable, AFileTheUserCannotReadGivesTheSystemsText) {
  // The branch of the unprivileged process: it only loads and hands the outcome back as text for
  // the parent to compare.
  if (test_support::running_unprivileged()) {
    const auto list = load_favorites();
    test_support::answer_from_unprivileged(list.ok() ? "loaded" : list.error().text());
    return;
  }
  TempFolder temp;
  fs::create_directories(temp / "Tandemix");
  // The content is a valid list, so the missing right to read is the only reason left for the load
  // to fail.
  write_file(temp / "Tandemix/favorites.json", "[]");
  fs::permissions(temp.path(), static_cast<fs::perms>(0755));
  // Other users must be able to pass through both folders. If the file could not even be examined,
  // load_favorites would answer the defaults instead of the error expected here.
  fs::permissions(temp / "Tandemix", static_cast<fs::perms>(0755));
  fs::permissions(temp / "Tandemix/favorites.json", static_cast<fs::perms>(0600));
  const auto seen = test_support::ask_unprivileged(temp.path(), {{"XDG_DATA_HOME", temp.path()}});
  if (!seen) GTEST_SKIP() << "needs root to switch users";
  EXPECT_EQ(*seen, "Permission denied (os error 13)");
}

}  // namespace
}  // namespace tandemix
