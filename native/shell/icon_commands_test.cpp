/*
 * Runs the icon and quick-look commands against a fake native bridge, checking what the bridge was
 * asked and what the page is answered. The fakes are plain C functions without a context argument,
 * so they find the current test's data through one file-level pointer that the fixture sets and
 * clears. A test sets the outcome it wants, calls the command, then reads the recorded calls.
 */
#include "bridge/icon_commands.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "../../tests/support/scoped_env.h"
#include "bridge/tx_bridge.h"
#include "core/dispatch_test_util.h"
#include "shell/command_call_test_util.h"

namespace tandemix {
namespace {

// What the fake bridge answers and what it was asked.
struct FakeBridge {
  std::int32_t status = TX_OK;
  // Nine bytes, so the base64 form has twelve characters and needs no padding.
  std::optional<std::string> png = std::string("\x89PNG fake", 9);
  const char* message = nullptr;
  std::vector<std::pair<std::string, std::int32_t>> icon_calls;
  std::vector<std::vector<std::string>> quick_looks;
};
// Null outside a fixture's lifetime. The fakes use it unchecked, so they must run only while a
// fixture exists.
FakeBridge* fake = nullptr;

// The picture and the message are allocated with malloc and strdup, and the caller takes them
// over. On failure only the message may be set, and it can be absent too.
std::int32_t fake_icon(const char* path, std::int32_t size, std::uint8_t** png, std::int32_t* len, char** err) {
  fake->icon_calls.emplace_back(path, size);
  if (fake->status != TX_OK) {
    if (fake->message) *err = strdup(fake->message);
    return fake->status;
  }
  // An empty picture still gives a pointer, with length 0; the spare byte avoids malloc(0), which
  // may return null. Without a picture both outputs stay as the caller left them.
  if (fake->png) {
    *png = static_cast<std::uint8_t*>(std::malloc(fake->png->size() + 1));
    std::memcpy(*png, fake->png->data(), fake->png->size());
    *len = static_cast<std::int32_t>(fake->png->size());
  }
  return TX_OK;
}

void fake_quick_look(const char* const* paths, std::int32_t count) {
  // Copies the strings, so the record does not depend on the caller's pointers after the call.
  fake->quick_looks.emplace_back(paths, paths + count);
}

class IconCommandsTest : public ::testing::Test {
 protected:
  IconCommandsTest() { fake = &bridge_; }
  // This body runs before calls_ is destroyed, so no bridge call may still be under way by then.
  ~IconCommandsTest() override { fake = nullptr; }
  testing_support::Answer call(const std::string& name, nlohmann::json payload) {
    return testing_support::call_command(name, std::move(payload), &app_, &state_);
  }
  FakeBridge bridge_;
  ScopedIconBridgeCalls calls_{{fake_icon, fake_quick_look}};
  testing_support::FakeApp app_;
  ManagedState state_;
  test_support::ScopedEnv home_{"HOME", "/home/ann"};
};

TEST_F(IconCommandsTest, TheIconIsAskedAtABoundedSizeAndAnsweredAsADataUrl) {
  // Each pair is the size asked for and the size the bridge gets: 0 turns into 32, 600 is cut to
  // 512, and 64 and 512 pass unchanged.
  const std::pair<std::uint32_t, std::int32_t> sizes[] = {{0, 32}, {64, 64}, {512, 512}, {600, 512}};
  for (const auto& [asked, given] : sizes) {
    const auto answer = call("read_file_icon", {{"path", "~/a.txt"}, {"size", asked}});
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value, "data:image/png;base64,iVBORyBmYWtl");
    EXPECT_EQ(bridge_.icon_calls.back(), std::make_pair(std::string("/home/ann/a.txt"), given)) << asked;
  }
}

TEST_F(IconCommandsTest, ABridgeFailureAnswersItsMessageOrItsStatus) {
  struct Case {
    std::int32_t status;
    const char* message;
    std::optional<std::string> png;
    std::string error;
  };
  // A failure without a message is named by its status number. A success without bytes counts as a
  // failure too, whether the picture is empty or was never set.
  const Case cases[] = {
      {TX_FAILED, "no icon", std::nullopt, "no icon"},
      {TX_FAILED, nullptr, std::nullopt, "error -2"},
      {TX_OK, nullptr, std::string(), "empty icon"},
      {TX_OK, nullptr, std::nullopt, "empty icon"},
  };
  for (const Case& c : cases) {
    bridge_.status = c.status;
    bridge_.message = c.message;
    bridge_.png = c.png;
    const auto answer = call("read_file_icon", {{"path", "/x"}, {"size", 32}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, c.error);
  }
}

TEST_F(IconCommandsTest, QuickLookGetsTheExpandedPath) {
  const auto answer = call("quick_look", {{"path", "~/photo.png"}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, nullptr);
  EXPECT_EQ(bridge_.quick_looks, (std::vector<std::vector<std::string>>{{"/home/ann/photo.png"}}));
}

// A NUL would cut the path short in the bridge's C string: refused before any bridge call, by
// the argument reader for the page, and by the body itself for any other caller.
TEST_F(IconCommandsTest, APathHoldingANulNeverReachesTheBridge) {
  const std::string nul_path("a\0b", 3);
  for (const char* name : {"read_file_icon", "quick_look"}) {
    const auto answer = call(name, {{"path", nul_path}, {"size", 32}});
    EXPECT_FALSE(answer.ok);
    // The NUL is shown as the visible symbol U+2400, so the message itself holds no NUL.
    EXPECT_EQ(answer.error, "a\u2400b: Pfad enth\u00e4lt ein Nullbyte") << name;
  }
  // Filling the arguments by hand goes around the argument reader, which leaves the check in the
  // command body to refuse the path. Position 1 counts from zero: the NUL follows the "a".
  CommandArgs args("read_file_icon");
  args.put("path", ArgType::Text, nul_path);
  args.put("size", ArgType::U32, 32);
  const CommandContext context{};
  EXPECT_EQ(read_file_icon_command(args, context).error(), "nul byte found in provided data at position: 1");
  EXPECT_EQ(quick_look_command(args, context).error(), "nul byte found in provided data at position: 1");
  // Checked once at the end, this covers all four calls above.
  EXPECT_TRUE(bridge_.icon_calls.empty());
  EXPECT_TRUE(bridge_.quick_looks.empty());
}

}  // namespace
}  // namespace tandemix
