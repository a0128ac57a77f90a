/*
 * Checks the clipboard texts and URI conversions without a display, since they work on strings
 * alone.
 */
#include "bridge/clipboard_text.h"

#include <gtest/gtest.h>

namespace tandemix::bridge {
namespace {

using Uris = std::vector<std::string>;

TEST(ClipboardText, FileUrisArePercentEncodedAndBothFormsCarryThemInOrder) {
  EXPECT_EQ(file_uri("/tmp/b ä.txt"), "file:///tmp/b%20%C3%A4.txt");
  // Left as they are, % would start an escape, # a fragment and ? a query, and the path would not
  // survive the way back.
  EXPECT_EQ(file_uri("/tmp/100%#?"), "file:///tmp/100%25%23%3F");
  // Encoding works on bytes, so a file name that is not UTF-8 still gets a URI.
  EXPECT_EQ(file_uri("/tmp/\xff"), "file:///tmp/%FF");
  const Uris uris = {"file:///a", "file:///b%20c"};
  EXPECT_EQ(uri_list_text(uris), "file:///a\r\nfile:///b%20c\r\n");
  EXPECT_EQ(gnome_copied_files_text(uris), "copy\nfile:///a\nfile:///b%20c");
}

TEST(ClipboardText, ListsAreReadInOrderWithoutBlankOrCommentLines) {
  // Mixes CRLF, a lone LF and a last line without an ending; all three URIs must come out alike.
  EXPECT_EQ(uris_of_uri_list("file:///a\r\n# comment\r\n\r\nfile:///b\nfile:///c"),
            (Uris{"file:///a", "file:///b", "file:///c"}));
  EXPECT_EQ(uris_of_gnome_copied_files("cut\nfile:///a\nfile:///b\n"), (Uris{"file:///a", "file:///b"}));
  EXPECT_EQ(uris_of_gnome_copied_files("copy"), Uris{});
  EXPECT_EQ(uris_of_uri_list(""), Uris{});
}

TEST(ClipboardText, OnlyLocalFileUrisGivePaths) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  // The rejected URIs fail at different points: http and trash at the scheme, "server" at the host
  // check, and "file:relative" in GLib's parsing.
  const Case cases[] = {
      {"file:///tmp/b%20%C3%A4.txt", "/tmp/b ä.txt"},
      {"file://localhost/etc/hosts", "/etc/hosts"},
      {"FILE:///x", "/x"},
      {"file:///tmp/%FF", "/tmp/\xff"},
      {"file://server/share/x", std::nullopt},
      {"http://example.com/x", std::nullopt},
      {"trash:///x", std::nullopt},
      {"file:relative", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(local_path_of(c.uri), c.path) << c.uri;
}

}  // namespace
}  // namespace tandemix::bridge
