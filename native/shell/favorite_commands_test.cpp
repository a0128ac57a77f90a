/*
 * Saves and loads the favorites list by command and checks both the answers and the file behind
 * them. XDG_DATA_HOME points at a scratch folder made for each test, so a test starts without a
 * favorites file and stays away from the user's own. Payloads are written as JSON text, which lets
 * a test spell out escapes such as a lone surrogate.
 */
#include "browse/favorite_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/dispatch_test_util.h"
#include "platform/json_read.h"
#include "shell/command_call_test_util.h"
#include "../../tests/support/scratch_dir.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;

// The two commands through the real command table, with payloads read as the bridge reads them.
class FavoriteCommandsTest : public ::testing::Test {
 protected:
  testing_support::Answer call(const std::string& name, const std::string& payload_text) {
    return testing_support::call_command(name, read_json_text(payload_text).value(), &app_, &state_);
  }
  // Reads the raw bytes; a file that does not exist gives an empty string.
  std::string file_text() {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Has to stay above the two members below, which take its path while they are being initialized.
  testing::ScratchDir scratch_;
  testing::ScopedEnv data_{"XDG_DATA_HOME", scratch_.path()};
  const std::string file_ = scratch_.path() + "/Tandemix/favorites.json";
  testing_support::FakeApp app_;
  ManagedState state_;
};

// The page holds a name that is not UTF-8 as lone surrogates; it comes back as the same text.
TEST_F(FavoriteCommandsTest, ThePagesTextOfBytesComesBackUnchanged) {
  // The second favorite is an array, read by position as name, icon and path; it comes back as an
  // object with those keys.
  const auto saved = call("save_favorites", R"({"favs":[{"name":"d\udce9","icon":"📁","path":"/t/d\udce9"},["n","i","/p"]]})");
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(saved.value, nullptr);
  const auto loaded = call("load_favorites", "{}");
  ASSERT_TRUE(loaded.ok) << loaded.error;
  // Comparing the text also fixes the key order and the way the surrogate is escaped, which
  // comparing parsed values would miss.
  EXPECT_EQ(loaded.serialized,
            R"([{"name":"d\udce9","icon":"📁","path":"/t/d\udce9"},{"name":"n","icon":"i","path":"/p"}])");
}

TEST_F(FavoriteCommandsTest, AListTheBridgeRefusesWritesNothing) {
  // In the second case element 0 is valid and only element 1 is bad, which shows that one bad
  // element refuses the whole list. Elements are counted from zero.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"favs":[{"name":"a","path":"/a"}]})",
       "invalid args `favs` for command `save_favorites`: element 0: Favorite key \"icon\": expected a string, "
       "found no value"},
      {R"({"favs":[{"name":"a","icon":"i","path":"/a"},{"name":"b","icon":2,"path":"/b"}]})",
       "invalid args `favs` for command `save_favorites`: element 1: Favorite key \"icon\": expected a string, "
       "found number 2"},
      {R"({"favs":[{"name":"a","icon":"i","path":"/a\u0000b"}]})",
       "invalid args `favs` for command `save_favorites`: element 0: Favorite key \"path\": expected the text "
       "form of a path without NUL, found string \"/a\\u0000b\""},
      {R"({"favs":{"name":"a","icon":"i","path":"/a"}})",
       "invalid args `favs` for command `save_favorites`: expected an array of Favorite objects, found an object"},
  };
  for (const auto& [payload, error] : cases) {
    const auto answer = call("save_favorites", payload);
    EXPECT_FALSE(answer.ok) << payload;
    EXPECT_EQ(answer.error, error);
    EXPECT_FALSE(fs::exists(file_)) << payload;
  }
}

TEST_F(FavoriteCommandsTest, AFailedLoadAnswersTheReadersText) {
  fs::create_directories(scratch_.path() + "/Tandemix");
  // The temporary stream closes at the end of this statement, so the brace is on disk before the
  // load reads it.
  std::ofstream(file_) << "{";
  const auto loaded = call("load_favorites", "{}");
  EXPECT_FALSE(loaded.ok);
  // Column 2 is just past the single brace, where the text ends too early.
  EXPECT_EQ(loaded.error.rfind("[json.exception.parse_error.101] parse error at line 1, column 2", 0), 0u) << loaded.error;
  // A failed load leaves the unreadable file as it was, so its contents can still be recovered by
  // hand.
  EXPECT_EQ(file_text(), "{");
}

}  // namespace
}  // namespace tandemix
