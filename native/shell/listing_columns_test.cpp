// The listing in columns, expanded by the bridge script's own function in a real script engine,
// gives exactly the entries (values and key order) of the listing written entry by entry.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "browse/dir_entry.h"
#include "browse/list_dir.h"
#include "webview/bridge_script.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

// Runs node on both texts; empty when the expanded columns equal the entries, else node's message.
std::string expansion_mismatch(const std::string& folder, const DirListing& listing) {
  {
    // These streams are temporaries that close at the end of their statement, so the files are
    // complete before node reads them.
    std::ofstream(folder + "/entries.json") << serialize_dir_listing(listing);
    std::ofstream(folder + "/columns.json") << serialize_dir_listing_columns(listing);
    // Both sides go through JSON.parse and JSON.stringify, so numbers are rounded alike and
    // spacing drops out, while a different key order still makes the texts differ. A mismatch
    // exits with 1 after printing both texts.
    std::ofstream(folder + "/check.js")
        << "const fs = require('fs');\n"
           "const expand = " << webview::listing_expander_script() << ";\n"
           "const want = JSON.stringify(JSON.parse(fs.readFileSync(process.argv[2] + '/entries.json', 'utf8')));\n"
           "const got = JSON.stringify(expand(JSON.parse(fs.readFileSync(process.argv[2] + '/columns.json', 'utf8'))));\n"
           "if (got !== want) { console.log('got  ' + got + '\\nwant ' + want); process.exit(1); }\n";
  }
  // The folder is the test's own scratch folder (letters, digits, "/", "_", "-" and ".").
  const std::string command = "node " + folder + "/check.js " + folder + " > " + folder + "/out.txt 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(folder + "/out.txt");
  const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Any nonzero status counts as a mismatch, also when node cannot be started; its error output
  // was redirected to the same file and lands in the message.
  return status == 0 ? std::string() : "node failed (" + std::to_string(status) + "): " + out;
}

// The order of the assignments matters: path and group are derived before name and owner are moved
// from. Owner "u" gives group "us" and a mode text; an empty owner leaves all three empty.
DirEntry entry(std::string folder, std::string name, std::string kind, std::string owner) {
  DirEntry e;
  e.path = folder + name;
  e.name = std::move(name);
  e.kind = std::move(kind);
  e.group = owner.empty() ? "" : owner + "s";
  e.owner = std::move(owner);
  e.mode_str = e.owner.empty() ? "" : "rw-r--r--";
  e.size = 12;
  e.mtime = 1700000000;
  e.birth_time = 1690000000;
  return e;
}

TEST(ListingColumns, ExpandToTheSameEntries) {
  // The name mixes a quote and a backslash, which JSON must escape, with the bytes E9 and FF,
  // which are not valid UTF-8 here.
  DirEntry odd = entry("/", "d\"q\\\xE9\xFF", "Datei", "");
  odd.is_symlink = true;
  odd.mtime = 0;
  DirEntry big = entry("/", ".h\xF0\x9F\x98\x80", "Ordner", "root");
  big.is_dir = true;
  big.hidden = true;
  big.size = 18446744073709551615ull;  // beyond a double's exact range: rounded alike both ways
  DirEntry tab = entry("/tmp/a b/\xE9t\xC3\xA9/", "tab\there.tar.GZ", "Archiv", "nobody");
  tab.ext = "gz";
  DirEntry remote = entry("/mnt/drive/", "x", "Datei", "");
  remote.path = "/mnt/drive/sub/x";  // a path that is not the shared folder + name
  const struct {
    const char* what;
    DirListing listing;
  } cases[] = {
      {"nothing listed", {{}, 3}},
      {"the root folder, escapes, emoji, quotes, an empty owner", {{odd, big}, 0}},
      {"a folder whose bytes are not all UTF-8", {{tab, entry("/tmp/a b/\xE9t\xC3\xA9/", "\xC3", "Datei", "")}, 1}},
      {"paths that are not folder + name are sent whole", {{entry("/mnt/drive/", "a", "Datei", "u"), remote}, 0}},
      {"a name that is the whole path", {{entry("", "rel", "Datei", "u")}, 0}},
  };
  testing::ScratchDir scratch;
  // The cases share one scratch folder; opening the files for writing empties them, so nothing
  // remains from the case before.
  for (const auto& c : cases) {
    EXPECT_EQ(expansion_mismatch(scratch.path(), c.listing), "") << c.what;
  }
}

TEST(ListingColumns, AFolderListedOnDiskExpandsToItsEntries) {
  testing::ScratchDir scratch;
  // A subfolder, because expansion_mismatch writes its own files into the scratch folder and these
  // must not mix with the listed ones.
  const std::string dir = scratch.path() + "/listed";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  for (const std::string name : {"plain.txt", "quote\"and\\back", "bad\xFF\xE9.PDF", "\xF0\x9F\x93\x81 folder",
                                 ".hidden", "a.tar.gz", "noext"}) {
    const int fd = open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << name;
    close(fd);
  }
  ASSERT_EQ(mkdir((dir + "/Mail.app").c_str(), 0755), 0);
  ASSERT_EQ(symlink("plain.txt", (dir + "/link").c_str()), 0);
  const auto listing = list_dir(dir, true);
  ASSERT_TRUE(listing.ok()) << listing.error().text();
  // Seven files, the folder "Mail.app" and the link make nine, so ".hidden" has to be among them.
  ASSERT_EQ(listing.value().entries.size(), 9u);
  // Each path here is the shared folder plus the name, so the column of whole paths must be
  // absent.
  EXPECT_EQ(serialize_dir_listing_columns(listing.value()).find("\"paths\""), std::string::npos);
  EXPECT_EQ(expansion_mismatch(scratch.path(), listing.value()), "");

  // The root's path already ends in a slash, so joining must not add another. Its contents depend
  // on the machine, hence no count is checked.
  const auto root = list_dir("/", false);
  ASSERT_TRUE(root.ok()) << root.error().text();
  EXPECT_EQ(expansion_mismatch(scratch.path(), root.value()), "");
}

}  // namespace
}  // namespace tandemix
