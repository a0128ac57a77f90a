/*
 * Checks the steps of the WebDAV repair that need no server. A fixed multistatus text is parsed
 * into the name-keyed map, hand-made entries are merged with such a map, and the check that
 * decides whether a repair is needed runs on small listings. The sample answer mixes prefixes,
 * letter case, date formats and odd names, so one parse covers many forms.
 */
#include "browse/webdav_repair.h"

#include <gtest/gtest.h>

namespace tandemix {
namespace {

// A depth-1 answer as a server sends it: the folder itself, files with escaped and encoded
// names, one without a length, names that spell property names, and a name that appears twice.
constexpr const char* kMultistatus = R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:" xmlns:lp1="DAV:">
<D:response><D:href>/dav/Ordner/</D:href><D:propstat><D:prop>
  <D:resourcetype><D:collection/></D:resourcetype><lp1:getlastmodified>Tue, 15 Nov 1994 12:45:26 GMT</lp1:getlastmodified>
</D:prop></D:propstat></D:response>
<D:response><D:href>/dav/Ordner/Tom%20&amp;%20Jerry.txt</D:href><D:propstat><D:prop>
  <D:resourcetype/><lp1:getcontentlength> 1234 </lp1:getcontentlength>
  <lp1:getlastmodified>Tue, 15 Nov 1994 12:45:26 GMT</lp1:getlastmodified>
  <lp1:creationdate>2020-01-02T03:04:05Z</lp1:creationdate>
</D:prop></D:propstat></D:response>
<d:RESPONSE xmlns:d="DAV:"><d:href>https://host/dav/Ordner/sub%20dir/</d:href><d:propstat><d:prop>
  <d:getcontentlength>99</d:getcontentlength>
</d:prop></d:propstat></d:RESPONSE>
<D:response><D:href>/dav/Ordner/no-length.bin</D:href><D:propstat><D:prop>
  <lp1:getlastmodified>Tue, 15 Nov 1994 12:45:26 GMT</lp1:getlastmodified>
</D:prop></D:propstat></D:response>
<D:response><D:href>/dav/Ordner/twice.txt</D:href><D:propstat><D:prop>
  <lp1:getcontentlength>1</lp1:getcontentlength></D:prop></D:propstat></D:response>
<D:response><D:href>/dav/Ordner/twice.txt</D:href><D:propstat><D:prop>
  <lp1:getcontentlength>2</lp1:getcontentlength></D:prop></D:propstat></D:response>
<D:response><D:href>/dav/Ordner/getcontentlength-notes.txt</D:href><D:propstat><D:prop>
  <lp1:getcontentlength>11</lp1:getcontentlength>
  <lp1:getlastmodified>Sunday, 06-Nov-94 08:49:37 GMT</lp1:getlastmodified></D:prop></D:propstat></D:response>
<D:response><D:href>/dav/Ordner/notes-getlastmodified.txt</D:href><D:propstat><D:prop>
  <lp1:getcontentlength>22</lp1:getcontentlength>
  <lp1:getlastmodified>Sun Nov  6 08:49:37 1994</lp1:getlastmodified></D:prop></D:propstat></D:response>
</D:multistatus>)";

TEST(WebDavRepair, ParsesFilesOfADepthOneAnswer) {
  const WebDavFiles files = parse_propfind_files(kMultistatus);
  // Of the eight responses the folder itself and the file without a length drop out, and the two
  // for "twice.txt" share one key, which leaves five.
  ASSERT_EQ(files.size(), 5u);
  // The href is undone in two layers, first the XML entity and then the percent codes:
  // "Tom%20&amp;%20Jerry.txt" becomes "Tom%20&%20Jerry.txt" and then this name.
  const WebDavFileInfo& tom = files.at("Tom & Jerry.txt");
  // The blanks around the number in the answer are ignored.
  EXPECT_EQ(tom.size, 1234u);
  EXPECT_EQ(tom.modified, 784903526);
  // 2020-01-02T03:04:05Z in seconds since 1970: 1577923200 for midnight plus 11045 for 03:04:05.
  EXPECT_EQ(tom.created, 1577934245);
  // The folder "sub dir" carries no collection tag here, so it counts as a file.
  EXPECT_EQ(files.at("sub dir").size, 99u);
  EXPECT_FALSE(files.at("sub dir").modified.has_value());
  EXPECT_EQ(files.at("twice.txt").size, 2u);
  EXPECT_EQ(files.count("no-length.bin"), 0u);
  EXPECT_EQ(files.count("Ordner"), 0u);
  EXPECT_EQ(files.at("getcontentlength-notes.txt").size, 11u);
  // This date has a weekday in full and a two-digit year, and the one of the next file is in the
  // asctime form without a zone; both are the same moment in UTC and give the same number.
  EXPECT_EQ(files.at("getcontentlength-notes.txt").modified, 784111777);
  EXPECT_EQ(files.at("notes-getlastmodified.txt").size, 22u);
  EXPECT_EQ(files.at("notes-getlastmodified.txt").modified, 784111777);
}

TEST(WebDavRepair, AnAnswerThatIsNotXmlGivesNoFiles) {
  // Cuts off just the closing root tag. Every response is still whole, yet nothing may be taken
  // from a document that is not well-formed.
  const std::string cut(kMultistatus, std::string_view(kMultistatus).rfind("</D:multistatus>"));
  EXPECT_TRUE(parse_propfind_files(cut).empty());
  // Well-formed, but with no multistatus in it, so there is nothing to read.
  EXPECT_TRUE(parse_propfind_files("<html>Bad Gateway</html>").empty());
}

TEST(WebDavRepair, FillsOnlyMissingValuesOfPlainFiles) {
  auto entry = [](std::string name, bool dir, bool link, uint64_t size, int64_t mtime, int64_t birth) {
    DirEntry e;
    e.name = std::move(name);
    e.is_dir = dir;
    e.is_symlink = link;
    e.size = size;
    e.mtime = mtime;
    e.birth_time = birth;
    return e;
  };
  // The checks below go by position: 0 lacks everything, 1 has a size and a birth time, 2 is a
  // folder, 3 a link, 4 is not in the server's map, and 5 has no creation time there.
  std::vector<DirEntry> entries = {
      entry("zero.txt", false, false, 0, 0, 0),
      entry("sized.txt", false, false, 10, 0, 7),
      entry("folder", true, false, 0, 0, 0),
      entry("link", false, true, 0, 0, 0),
      entry("unknown.txt", false, false, 0, 0, 0),
      entry("mod-only", false, false, 0, 0, 0),
  };
  entries[1].owner = "alice";
  // Values stand in the order size, modified, created. The folder and the link are listed with
  // values of 1 to show that they are skipped even when the server reports them.
  const WebDavFiles files = {
      {"zero.txt", {500, 1000, 900}},
      {"sized.txt", {99, 2000, std::nullopt}},
      {"folder", {1, 1, 1}},
      {"link", {1, 1, 1}},
      {"mod-only", {3, 3000, std::nullopt}},
  };
  struct stat folder {};
  // The ids are expected to have no name on the test machine, so the number itself appears as
  // owner and group.
  folder.st_uid = 4242;
  folder.st_gid = 4243;
  // Octal: 040000 marks a directory and 0750 gives "rwxr-x---"; the expected text has no letter
  // for the type.
  folder.st_mode = 040750;
  fill_from_webdav(entries, files, folder);
  EXPECT_EQ(entries[0].size, 500u);
  EXPECT_EQ(entries[0].mtime, 1000);
  EXPECT_EQ(entries[0].birth_time, 900);
  EXPECT_EQ(entries[0].owner, "4242");
  EXPECT_EQ(entries[0].group, "4243");
  EXPECT_EQ(entries[0].mode_str, "rwxr-x---");
  EXPECT_EQ(entries[1].size, 10u);        // a known size stays
  EXPECT_EQ(entries[1].mtime, 2000);
  EXPECT_EQ(entries[1].birth_time, 7);    // a known time stays
  EXPECT_EQ(entries[1].owner, "alice");   // a known owner stays
  EXPECT_EQ(entries[2].size, 0u);
  EXPECT_EQ(entries[2].owner, "");
  EXPECT_EQ(entries[3].size, 0u);
  EXPECT_EQ(entries[4].size, 0u);          // not reported: keeps 0
  EXPECT_EQ(entries[4].owner, "");
  EXPECT_EQ(entries[5].birth_time, 3000);  // no creation time: the modification time
  std::vector<DirEntry> without_folder = {entry("zero.txt", false, false, 0, 0, 0)};
  // Without the folder's status the server's values are still filled in, but owner, group and mode
  // stay empty.
  fill_from_webdav(without_folder, files, std::nullopt);
  EXPECT_EQ(without_folder[0].size, 500u);
  EXPECT_EQ(without_folder[0].owner, "");
}

TEST(WebDavRepair, RunsOnlyWhenAPlainFileLacksSizeOrTime) {
  DirListing listing;
  // Both entries have size and time 0, so only their being a folder and a link keeps the answer
  // false.
  listing.entries.resize(2);
  listing.entries[0].is_dir = true;
  listing.entries[1].is_symlink = true;
  EXPECT_FALSE(needs_webdav_repair(listing));
  listing.entries.push_back(DirEntry{});
  // A size alone is not enough, as the time is still 0.
  listing.entries.back().size = 5;
  EXPECT_TRUE(needs_webdav_repair(listing));
  listing.entries.back().mtime = 5;
  // The birth time is still 0 here, but that does not call for a repair.
  EXPECT_FALSE(needs_webdav_repair(listing));
}

}  // namespace
}  // namespace tandemix
