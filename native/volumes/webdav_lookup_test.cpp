/*
 * Checks the parts of the WebDAV lookup that need no server: finding volumes in mount listings,
 * picking the one for a path, taking URLs apart and building them, and the text exchanged with
 * curl. Inputs are literals, and one test replaces the mount table for its own scope. The curl
 * tests compare whole configurations, so a changed option, order or escape shows up as a failure.
 */
#include "volumes/webdav_lookup.h"

#include <gtest/gtest.h>

#include "platform/mountinfo.h"
#include "volumes/webdav_curl.h"
#include "volumes/webdav_requests.h"

namespace tandemix::volumes {
namespace {

// Two of the six lines pass. The others each fail one condition: a disk as source, the type smbfs,
// an ftp URL, and a line without " on ". The share named "Share (2)" shows that only the last
// bracket group is cut off.
TEST(WebDavMounts, RecordedMacOSLinesKeepTheMountPointWhole) {
  const std::string output =
      "/dev/disk3s1s1 on / (apfs, sealed, local, read-only, journaled)\n"
      "https://server/dav on /Volumes/dav (webdav, nodev, noexec, nosuid, mounted by u)\n"
      "http://nas:8080/share/ on /Volumes/Share (2) (webdav, nodev, noexec, nosuid, mounted by u)\n"
      "https://server/dav on /Volumes/smb (smbfs, nodev, noexec, nosuid, mounted by u)\n"
      "ftp://server/dav on /Volumes/ftp (webdav, nodev, noexec, nosuid, mounted by u)\n"
      "no marker here\n";
  const std::vector<WebDavMount> mounts = parse_webdav_mount_output(output);
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].url, "https://server/dav");
  EXPECT_EQ(mounts[0].mount_point, "/Volumes/dav");
  EXPECT_EQ(mounts[1].url, "http://nas:8080/share/");
  EXPECT_EQ(mounts[1].mount_point, "/Volumes/Share (2)");
}

// The fuse and davfs lines with an http(s) source are expected as WebDAV volumes. A davfs line
// with a device as source is not, nor is fuse.rclone, even with an http source.
TEST(WebDavMounts, ReadFromTheMountTable) {
  ScopedMountInfoOverride fake(std::string(
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 0:50 / /mnt/dav rw - fuse http://127.0.0.1:8080/ rw\n"
      "3 1 0:51 / /mnt/old rw - davfs https://old.example/x rw\n"
      "4 1 0:52 / /mnt/odd rw - davfs /dev/sdz rw\n"
      "5 1 0:53 / /mnt/drive rw - fuse.rclone http://127.0.0.1:9/ rw\n"));
  const std::vector<WebDavMount> mounts = read_webdav_mounts();
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].mount_point, "/mnt/dav");
  EXPECT_EQ(mounts[0].url, "http://127.0.0.1:8080/");
  EXPECT_EQ(mounts[1].mount_point, "/mnt/old");
}

// "/Volumes/dav/subway" begins with the bytes of "/Volumes/dav/sub" but is a different component,
// so it belongs to the outer volume. A plain prefix comparison would send its requests to the
// wrong server.
TEST(WebDavMounts, FindTakesTheDeepestWholeComponentMatch) {
  const std::vector<WebDavMount> mounts = {{"https://a/", "/Volumes/dav"}, {"https://b/", "/Volumes/dav/sub"}};
  EXPECT_EQ(find_webdav_mount(mounts, "/Volumes/dav/sub/x")->url, "https://b/");
  EXPECT_EQ(find_webdav_mount(mounts, "/Volumes/dav/subway")->url, "https://a/");
  EXPECT_EQ(find_webdav_mount(mounts, "/Volumes/dav")->url, "https://a/");
  EXPECT_FALSE(find_webdav_mount(mounts, "/Volumes/dav2/x").has_value());
}

TEST(WebDavUrls, HostAndPort) {
  EXPECT_EQ(extract_url_host("https://user@server:8443/a"), "server");
  EXPECT_FALSE(extract_url_host("server/a").has_value());
  EXPECT_FALSE(extract_url_host("https:///a").has_value());
  EXPECT_EQ(url_effective_port("https://user@server:8443/a"), 8443);
  EXPECT_EQ(url_effective_port("https://server/a"), 443);
  EXPECT_EQ(url_effective_port("http://server/a"), 80);
}

// The mount URL ends in "/" and the results still hold single slashes, as do those for doubled
// slashes and "." in the path. Space, "+" and the two bytes of "ä" become %20, %2B and %C3%A4. The
// cases without a URL are the root with and without a slash, a neighbouring folder, a byte that is
// not UTF-8, and a ".." path.
TEST(WebDavUrls, BuildEncodesEachComponent) {
  struct Case {
    const char* path;
    bool folder;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {"/Volumes/dav/Ordner A/ä+b.txt", false, "https://server/dav/Ordner%20A/%C3%A4%2Bb.txt"},
      {"/Volumes/dav/Ordner A", true, "https://server/dav/Ordner%20A/"},
      {"/Volumes/dav//x/./y~_-.z", false, "https://server/dav/x/y~_-.z"},
      {"/Volumes/dav", false, std::nullopt},
      {"/Volumes/dav/", true, std::nullopt},
      {"/Volumes/dav2/x", false, std::nullopt},
      {"/Volumes/dav/bad\xff/x", false, std::nullopt},
      {"/Volumes/dav/a/../../secret", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_webdav_url("https://server/dav/", "/Volumes/dav", c.path, c.folder), c.url) << c.path;
  }
}

// Quotes, backslashes, tabs, line feeds, vertical tabs and carriage returns are escaped and so
// survive. NUL, 0x01, DEL and U+0085 are dropped, while U+00A0 stays. A path that would lose a
// character, or is not UTF-8, has to be reported by survives_curl_quoting, as curl would otherwise
// be given another name.
TEST(CurlConfig, QuotingEscapesAndDrops) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\"b\\c\td", "a\\\"b\\\\c\\td"},
      {"l\nv\vr\r", "l\\nv\\vr\\r"},
      {std::string("x\0y", 3), "xy"},
      {"x\u0085y\x7fz\x01", "xyz"},
      {"ü\u00a0", "ü\u00a0"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(quote_curl_config_value(in), out) << in;
  EXPECT_TRUE(survives_curl_quoting("/tmp/Ordner A/ü\t.txt"));
  EXPECT_FALSE(survives_curl_quoting("/tmp/a\x01"));
  EXPECT_FALSE(survives_curl_quoting("/tmp/a\u0085"));
  EXPECT_FALSE(survives_curl_quoting("/tmp/\xff"));
}

// The last marker counts, so a 404 written inside the body does not hide the real 207. Spaces and
// a plus sign around the number are accepted. 70000 does not fit uint16_t and gives 0, as do
// trailing letters and a missing marker.
TEST(CurlConfig, StatusMarker) {
  const std::pair<std::string, uint16_t> cases[] = {
      {"<xml/>\n__TANDEMIX_HTTP_CODE__:207\n", 207},
      {"__TANDEMIX_HTTP_CODE__:404\n<x/>\n__TANDEMIX_HTTP_CODE__:207\n", 207},
      {"__TANDEMIX_HTTP_CODE__: +207 ", 207},
      {"__TANDEMIX_HTTP_CODE__:70000", 0},
      {"__TANDEMIX_HTTP_CODE__:20x", 0},
      {"<xml/>", 0},
      {"", 0},
  };
  for (const auto& [out, status] : cases) EXPECT_EQ(parse_http_status_marker(out), status) << out;
}

// The password holds a quote and a backslash, so each login line also proves the escaping.
// PROPFIND writes the body to standard output and starts the marker on a new line; the other
// requests discard the body. Only PUT sets fail, which makes curl itself report an HTTP error as a
// failed run.
TEST(CurlConfig, RequestsByteForByte) {
  const std::string user = "ann";
  const std::string password = "p\"w\\d";
  const std::string login = "user = \"ann:p\\\"w\\\\d\"\n";
  EXPECT_EQ(propfind_config("http://h/a%20b/", user, password, 1),
            "silent\nshow-error\nrequest = \"PROPFIND\"\nheader = \"Depth: 1\"\nconnect-timeout = \"30\"\n"
            "speed-limit = \"1\"\nspeed-time = \"60\"\nmax-time = \"1800\"\noutput = \"-\"\n"
            "write-out = \"\\n__TANDEMIX_HTTP_CODE__:%{http_code}\\n\"\nurl = \"http://h/a%20b/\"\n" + login);
  EXPECT_EQ(mkcol_config("http://h/d/", user, password),
            "silent\nshow-error\nrequest = \"MKCOL\"\noutput = \"/dev/null\"\n"
            "write-out = \"__TANDEMIX_HTTP_CODE__:%{http_code}\"\nurl = \"http://h/d/\"\n" + login);
  EXPECT_EQ(put_config("/tmp/a \"b\".txt", "http://h/f", user, password),
            "silent\nshow-error\nfail\ngloboff\nupload-file = \"/tmp/a \\\"b\\\".txt\"\nconnect-timeout = \"30\"\n"
            "max-time = \"1800\"\noutput = \"/dev/null\"\nwrite-out = \"__TANDEMIX_HTTP_CODE__:%{http_code}\"\n"
            "url = \"http://h/f\"\n" + login);
  // curl reads "-" as standard input, so a file of that name has to be given as "./-".
  EXPECT_EQ(put_config("-", "http://h/f", user, password).find("upload-file = \"./-\"\n") != std::string::npos, true);
  // "Overwrite: T" lets the server replace an existing destination, so the temporary name can be
  // moved over an older file.
  EXPECT_EQ(move_config("http://h/.f.tmp", "http://h/f", user, password),
            "silent\nshow-error\nrequest = \"MOVE\"\nheader = \"Destination: http://h/f\"\n"
            "header = \"Overwrite: T\"\nconnect-timeout = \"30\"\nmax-time = \"1800\"\noutput = \"/dev/null\"\n"
            "write-out = \"__TANDEMIX_HTTP_CODE__:%{http_code}\"\nurl = \"http://h/.f.tmp\"\n" + login);
  EXPECT_EQ(cleanup_delete_config("http://h/f", user, password),
            "silent\nshow-error\nrequest = \"DELETE\"\nconnect-timeout = \"30\"\nmax-time = \"60\"\n"
            "output = \"/dev/null\"\nurl = \"http://h/f\"\n" + login);
}

}  // namespace
}  // namespace tandemix::volumes
