/*
 * Tests the file clipboard against a second program, xclip, on a real display. Files written
 * through the bridge are fetched by xclip, and texts offered by xclip are read through the bridge.
 * While this process owns the clipboard, its main loop has to run to answer requests, so such
 * fetches go through beside_main_loop. Reads are tried both off the main thread and directly on
 * it.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../tests/support/display.h"
#include "../../tests/support/main_loop.h"
#include "../../tests/support/temp_folder.h"
#include "bridge/bridge_strings.h"
#include "bridge/tx_bridge.h"
#include "platform/child_process.h"

namespace tandemix::bridge {
namespace {

using test_support::beside_main_loop;

// xclip, the other application: reads a target of CLIPBOARD, or offers a text under a target.
std::string xclip_out(const std::string& target) {
  ChildRequest request;
  request.program = "/usr/bin/xclip";
  request.args = {"-o", "-selection", "clipboard", "-t", target};
  request.timeout = std::chrono::seconds(20);
  auto outcome = run_child(request);
  // A failure becomes part of the returned text, so the comparison that follows prints its reason.
  return outcome ? outcome.value().out : "xclip failed: " + outcome.error().text();
}

// The text goes in through standard input. A failed ASSERT leaves only this helper, and the
// calling test carries on.
void xclip_in(const std::string& target, const std::string& text) {
  ChildRequest request;
  request.program = "/usr/bin/xclip";
  request.args = {"-i", "-selection", "clipboard", "-t", target};
  request.input = text;
  request.timeout = std::chrono::seconds(20);
  ASSERT_TRUE(run_child(request).ok());
}

struct Written {
  std::int32_t status;
  std::string err;
};

Written write_files(std::vector<std::string> paths) {
  CTexts texts(std::move(paths));
  char* err = nullptr;
  // Braced initialisers run from left to right, so err is already set by the call when the second
  // one reads it.
  Written w{tx_clipboard_write_files(texts.data(), texts.count(), &err), err ? err : ""};
  std::free(err);
  return w;
}

// The files read off the main thread, as the commands read them; the status in `status`.
std::vector<std::string> read_files(std::int32_t* status = nullptr) {
  std::vector<std::string> paths;
  beside_main_loop([&] {
    char** list = nullptr;
    char* err = nullptr;
    const std::int32_t count = tx_clipboard_read_files(&list, &err);
    if (status) *status = count;
    std::free(err);
    // A positive result is the number of entries in the list; zero or a negative status leaves no
    // list to take.
    if (count > 0) paths = take_bridge_texts(list, count);
  });
  return paths;
}

TEST(Clipboard, WrittenFilesAreOfferedInBothFormsToOtherPrograms) {
  TX_RERUN_WITH_DISPLAY();
  // The empty path is dropped, so three arguments give two URIs.
  ASSERT_EQ(write_files({"/tmp/a", "", "/tmp/b ä.txt"}).status, TX_OK);
  std::string targets, uri_list, gnome;
  beside_main_loop([&] {
    targets = xclip_out("TARGETS");
    uri_list = xclip_out("text/uri-list");
    gnome = xclip_out("x-special/gnome-copied-files");
  });
  EXPECT_NE(targets.find("text/uri-list"), std::string::npos) << targets;
  EXPECT_NE(targets.find("x-special/gnome-copied-files"), std::string::npos) << targets;
  // Each URI ends with CRLF; the space becomes %20 and the two UTF-8 bytes of ä become %C3%A4.
  EXPECT_EQ(uri_list, "file:///tmp/a\r\nfile:///tmp/b%20%C3%A4.txt\r\n");
  // Here line feeds only separate the lines, so none follows the last URI.
  EXPECT_EQ(gnome, "copy\nfile:///tmp/a\nfile:///tmp/b%20%C3%A4.txt");
  EXPECT_EQ(read_files(), (std::vector<std::string>{"/tmp/a", "/tmp/b ä.txt"}));
}

TEST(Clipboard, FilesFromOtherProgramsAreReadInTheirOrder) {
  TX_RERUN_WITH_DISPLAY();
  struct Case {
    const char* fact;
    const char* target;
    const char* text;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"a uri-list", "text/uri-list", "file:///c/3\r\nfile:///a/1\r\nfile:///b%20x/2\r\n",
       {"/c/3", "/a/1", "/b x/2"}},
      {"a gnome list alone", "x-special/gnome-copied-files", "copy\nfile:///z\nfile:///y\nfile:///x",
       {"/z", "/y", "/x"}},
      {"a gnome list of a cut", "x-special/gnome-copied-files", "cut\nfile:///z\nfile:///y\nfile:///x\n",
       {"/z", "/y", "/x"}},
      {"other URIs are skipped", "text/uri-list", "file:///a\r\nhttp://example.com/b\r\nfile:///c\r\n",
       {"/a", "/c"}},
      {"text gives no files", "UTF8_STRING", "/etc/hosts", {}},
  };
  for (const Case& c : cases) {
    // Each case replaces the clipboard's owner, so nothing of the previous case is still offered.
    xclip_in(c.target, c.text);
    // No case expects -99, so a status that was never written fails the comparison below.
    std::int32_t status = -99;
    EXPECT_EQ(read_files(&status), c.files) << c.fact;
    EXPECT_EQ(status, static_cast<std::int32_t>(c.files.size())) << c.fact;
  }
}

TEST(Clipboard, WritingNoUsablePathFailsAndLeavesTheClipboardAlone) {
  TX_RERUN_WITH_DISPLAY();
  xclip_in("UTF8_STRING", "kept text");
  // With both paths dropped no URI is left, and the call returns before it takes the clipboard;
  // xclip's text must therefore still be there.
  Written w = write_files({"", ""});
  EXPECT_EQ(w.status, TX_INVALID_ARGUMENTS);
  EXPECT_EQ(w.err, "no paths");
  EXPECT_EQ(write_files({}).status, TX_INVALID_ARGUMENTS);
  std::string text;
  beside_main_loop([&] { text = xclip_out("UTF8_STRING"); });
  EXPECT_EQ(text, "kept text");
}

TEST(Clipboard, AReadOnTheMainThreadAnswersWithoutTheLoopRunning) {
  TX_RERUN_WITH_DISPLAY();
  xclip_in("text/uri-list", "file:///m\r\n");
  char** list = nullptr;
  // Called directly, this takes the branch that uses the toolkit's own waiting read. A null err is
  // accepted and just means no message.
  const std::int32_t count = tx_clipboard_read_files(&list, nullptr);
  EXPECT_EQ(take_bridge_texts(list, count), std::vector<std::string>{"/m"});
  EXPECT_EQ(tx_clipboard_read_files(nullptr, nullptr), TX_INVALID_ARGUMENTS);
}

}  // namespace
}  // namespace tandemix::bridge
