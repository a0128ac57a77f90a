/*
 * Calls the preview, search, property and permission commands on files made in a scratch folder
 * and compares the answers with what was put there. HOME points at that folder, so paths starting
 * with a tilde reach the test's own files. TMPDIR points at a second, separate folder, where a
 * temporary file left behind by a command would show.
 */
#include "browse/inspect_commands.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "../../tests/support/scratch_dir.h"
#include "../../tests/support/test_images.h"
#include "core/dispatch_test_util.h"
#include "shell/command_call_test_util.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The six commands that look into files, through the real command table as the page calls them.
class InspectCommandsTest : public ::testing::Test {
 protected:
  testing_support::Answer call(const std::string& name, json payload) {
    return testing_support::call_command(name, std::move(payload), &app_, &state_);
  }
  // Declaration order counts: the root path and HOME are taken from this folder, and TMPDIR from
  // temp_, so each folder has to be built before the members that use it.
  testing::ScratchDir scratch_;
  const std::string root_ = scratch_.path();
  testing::ScopedEnv home_{"HOME", root_};
  testing::ScratchDir temp_;
  testing::ScopedEnv tmpdir_{"TMPDIR", temp_.path()};
  testing_support::FakeApp app_;
  ManagedState state_;
};

TEST_F(InspectCommandsTest, PreviewCommandsAnswerInfoTextAndPicture) {
  std::ofstream(root_ + "/notes.md") << "# Title\nbody";
  ASSERT_EQ(test_support::write_test_image(root_ + "/photo.png", 800, 600, 0xff0000, 0xff0000), "");
  const auto info = call("preview_info", {{"path", "~/notes.md"}});
  ASSERT_TRUE(info.ok) << info.error;
  // The path in the answer is the expanded one, not the tilde form that was sent. Matching the
  // text also fixes the order of the first three keys.
  EXPECT_EQ(info.serialized.rfind(R"({"name":"notes.md","path":")" + root_ + R"(/notes.md","isDir":false,)", 0), 0u)
      << info.serialized;
  // The size is 7 bytes for "# Title", 1 for the newline and 4 for "body", 12 in all.
  EXPECT_EQ(json({info.value["ext"], info.value["kind"], info.value["size"]}), json({"md", "text", 12}));
  // Seven bytes end the text just before the newline.
  EXPECT_EQ(call("read_text_preview", {{"path", "~/notes.md"}, {"maxBytes", 7}}).value, "# Title");
  const auto thumb = call("read_image_thumb", {{"path", "~/photo.png"}, {"size", 256}});
  ASSERT_TRUE(thumb.ok) << thumb.error;
  const auto picture = test_support::picture_of_data_url(thumb.value.get<std::string>());
  // The longer side is brought to 256 and the other follows in proportion: 600 * 256 / 800 = 192.
  EXPECT_EQ(std::make_pair(picture.width, picture.height), std::make_pair(256, 192));
  // Making the thumbnail left nothing in the temporary folder.
  EXPECT_TRUE(fs::is_empty(temp_.path()));
  EXPECT_EQ(call("preview_info", {{"path", "~/missing"}}).error, "No such file or directory (os error 2)");
}

TEST_F(InspectCommandsTest, SearchAnswersAListingOfTheHits) {
  fs::create_directories(root_ + "/docs/sub");
  for (const char* name : {"docs/a.pdf", "docs/b.PDF", "docs/sub/c.pdf.bak", "docs/notes.md"}) {
    std::ofstream(root_ + "/" + name) << "x";
  }
  const auto found =
      call("search_in_dir", {{"root", "~"}, {"query", "*.pdf"}, {"showHidden", false}, {"maxResults", 1000}});
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_EQ(found.serialized.rfind(R"({"entries":[{"name":")", 0), 0u) << found.serialized;
  std::set<std::string> names;
  for (const auto& e : found.value["entries"]) names.insert(e["name"]);
  // Case is ignored, so b.PDF is a hit, and the pattern need not reach the end of the name, so
  // c.pdf.bak is one as well. It lies a folder deeper, which shows that the search descends. A set
  // is used because the order of hits is not part of this check.
  EXPECT_EQ(names, (std::set<std::string>{"a.pdf", "b.PDF", "c.pdf.bak"}));
  EXPECT_EQ(found.value["skipped"], 0);
  const std::string missing = root_ + "/missing";
  // The missing root is named twice, once as a prefix and once inside the error of the walk.
  EXPECT_EQ(call("search_in_dir", {{"root", missing}, {"query", "x"}, {"showHidden", false}, {"maxResults", 0}}).error,
            missing + ": IO error for operation on " + missing + ": No such file or directory (os error 2)");
}

TEST_F(InspectCommandsTest, PropertiesAreReadAndPermissionsChanged) {
  fs::create_directories(root_ + "/docs/sub");
  std::ofstream(root_ + "/docs/a.pdf") << "123";
  const auto docs = call("get_properties", {{"path", "~/docs"}});
  ASSERT_TRUE(docs.ok) << docs.error;
  // One file, one subfolder and the 3 bytes of "123"; the folder itself is not counted.
  EXPECT_EQ(json({docs.value["fileCount"], docs.value["dirCount"], docs.value["size"]}), json({1, 1, 3}));
  // The mode carries the file-type bits of a regular file (0100000), as st_mode does; they must
  // not get in the way of setting 0600.
  ASSERT_TRUE(call("set_permissions", {{"path", "~/docs/a.pdf"}, {"mode", 0100600}}).ok);
  struct stat st {};
  stat((root_ + "/docs/a.pdf").c_str(), &st);
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(call("get_properties", {{"path", "~/docs/a.pdf"}}).value["modeStr"], "rw-------");
  EXPECT_EQ(call("set_permissions", {{"path", root_ + "/missing"}, {"mode", 0644}}).error,
            root_ + "/missing: No such file or directory (os error 2)");
}

TEST_F(InspectCommandsTest, APathHoldingANulIsRefusedBeforeAnySystemCall) {
  // The explicit length keeps all three bytes; without it the string would end at the NUL. A
  // system call given this path as a C string would act on "a" instead.
  const std::string nul_path("a\0b", 3);
  const std::pair<const char*, json> calls[] = {
      {"preview_info", {{"path", nul_path}}},
      {"read_text_preview", {{"path", nul_path}, {"maxBytes", 10}}},
      {"read_image_thumb", {{"path", nul_path}, {"size", 10}}},
      {"search_in_dir", {{"root", nul_path}, {"query", "x"}, {"showHidden", true}, {"maxResults", 0}}},
      {"get_properties", {{"path", nul_path}}},
      {"set_permissions", {{"path", nul_path}, {"mode", 0777}}},
  };
  for (const auto& [name, payload] : calls) {
    const auto answer = call(name, payload);
    EXPECT_FALSE(answer.ok) << name;
    // The wording is the same for all six commands, although their other arguments differ.
    EXPECT_EQ(answer.error, "a\u2400b: Pfad enth\u00e4lt ein Nullbyte") << name;
  }
}

}  // namespace
}  // namespace tandemix
