/*
 * Sends the dock and clipboard commands through the command table and checks the answer together
 * with the effect outside it: the badge the bridge holds, or the contents of the X clipboard. The
 * badge is read through a free function and not from the fixture, so the badge cases build on each
 * other in the order they run. In the clipboard test a child xclip process plays the other
 * application, which means the main loop has to keep turning while that process waits for data.
 */
#include "bridge/desktop_commands.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <future>

#include "../../tests/support/display.h"
#include "../../tests/support/scoped_env.h"
#include "bridge/dock_state.h"
#include "core/dispatch_test_util.h"
#include "platform/child_process.h"
#include "shell/command_call_test_util.h"

namespace tandemix {
namespace {

// The commands as the page calls them. Async ones hand their bridge work to the main thread, so
// the main loop runs while an answer is awaited.
class DesktopCommandsTest : public ::testing::Test {
 protected:
  testing_support::Answer call(const std::string& name, nlohmann::json payload) {
    return testing_support::call_command_on_main_loop(name, std::move(payload), &app_, &state_);
  }
  testing_support::FakeApp app_;
  ManagedState state_;
};

TEST_F(DesktopCommandsTest, AppVersionIgnoresWhateverThePayloadHolds) {
  const auto answer = call("app_version", {{"unexpected", 1}});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, "0.5.18");
}

TEST_F(DesktopCommandsTest, DockBadgeKeepsClearsOrIgnoresAndRefusesOtherTypes) {
  struct Case {
    const char* fact;
    nlohmann::json payload;
    std::optional<std::string> badge;
  };
  // Row order matters: each "set again" puts a label back so that the clear after it has something
  // to remove, and the last row expects the "2/2" of the row before it.
  const Case cases[] = {
      {"a label is kept", {{"label", "3/10"}}, "3/10"},
      {"empty clears", {{"label", ""}}, std::nullopt},
      {"set again", {{"label", "…"}}, "…"},
      {"null clears", {{"label", nullptr}}, std::nullopt},
      {"set again", {{"label", "1/2"}}, "1/2"},
      {"absent clears", nlohmann::json::object(), std::nullopt},
      {"set again", {{"label", "2/2"}}, "2/2"},
      {"a NUL changes nothing", {{"label", std::string("a\0b", 3)}}, "2/2"},
  };
  for (const Case& c : cases) {
    const auto answer = call("set_dock_badge", c.payload);
    ASSERT_TRUE(answer.ok) << c.fact << ": " << answer.error;
    EXPECT_EQ(answer.value, nullptr) << c.fact;
    EXPECT_EQ(bridge::dock_badge(), c.badge) << c.fact;
  }
  const auto wrong = call("set_dock_badge", {{"label", 5}});
  EXPECT_FALSE(wrong.ok);
  // Searching backwards from position 0 can only match at the start, so this checks the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(wrong.error.rfind("invalid args `label` for command `set_dock_badge`: ", 0), 0u) << wrong.error;
  EXPECT_EQ(bridge::dock_badge(), "2/2");
}

// Returns what the program printed, or the error's text when the run failed, so a failure shows up
// as a mismatch in the caller's comparison.
std::string xclip(std::vector<std::string> args, std::optional<std::string> input = std::nullopt) {
  ChildRequest request;
  request.program = "/usr/bin/xclip";
  request.args = std::move(args);
  request.input = std::move(input);
  request.timeout = std::chrono::seconds(20);
  auto outcome = run_child(request);
  return outcome ? outcome.value().out : outcome.error().text();
}

TEST_F(DesktopCommandsTest, ClipboardCommandsExpandTildesAndPassFilesBothWays) {
  TX_RERUN_WITH_DISPLAY();
  test_support::ScopedEnv home("HOME", "/home/ann");
  const auto written = call("clipboard_write_files", {{"paths", {"~/a.txt", "/tmp/b ä.txt"}}});
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(written.value, nullptr);
  // This process owns the clipboard after the write. Running xclip directly on this thread would
  // block the loop that has to serve it, and both sides would wait until the timeout.
  auto reader = std::async(std::launch::async, [] {
    return xclip({"-o", "-selection", "clipboard", "-t", "text/uri-list"});
  });
  while (reader.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    g_main_context_iteration(nullptr, FALSE);  // the clipboard's owner answers from the loop
  }
  // The space becomes %20, the two UTF-8 bytes of ä become %C3%A4, and each entry, the last one
  // included, ends in CRLF.
  EXPECT_EQ(reader.get(), "file:///home/ann/a.txt\r\nfile:///tmp/b%20%C3%A4.txt\r\n");

  xclip({"-i", "-selection", "clipboard", "-t", "text/uri-list"}, "file:///x/1\r\nfile:///x/%FF\r\n");
  const auto read = call("clipboard_read_files", nlohmann::json::object());
  // %FF decodes to the byte FF, whose text form is U+DC00 + FF = U+DCFF, written here as the bytes
  // ED B3 BF.
  ASSERT_TRUE(read.ok) << read.error;
  // A name that is not UTF-8 keeps its bytes (in their text form on the way to the page).
  EXPECT_EQ(read.value, nlohmann::json::array({"/x/1", "/x/\xed\xb3\xbf"}));

  struct Case {
    nlohmann::json paths;
    const char* error;
  };
  // The second list has two elements, but both are empty strings, so it gets the same refusal as a
  // list with none.
  for (const Case& c : {Case{nlohmann::json::array(), "no paths"}, Case{{"", ""}, "no paths"}}) {
    const auto refused = call("clipboard_write_files", {{"paths", c.paths}});
    EXPECT_FALSE(refused.ok) << c.paths;
    EXPECT_EQ(refused.error, c.error) << c.paths;
  }
}

}  // namespace
}  // namespace tandemix
