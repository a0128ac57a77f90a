// Comparisons with an object-storage drive, against s3rver with the real rclone.
#include <filesystem>

#include <gtest/gtest.h>

#include "jobs/compare_trees.h"
#include "jobs/copy_test_util.h"
#include "remote/object_storage_test_support.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using copy_test::write_file;

// Gives a comparison as "action rel" lines in the order compare_trees returns them, so the
// expectations fix the order as well.
class CompareObjectStorageTest : public remote::testing::ObjectStorageTest {
 protected:
  std::vector<std::string> compare(const std::string& source, const std::string& target, bool delete_extra) {
    CompareOptions o;
    o.source = source;
    o.target = target;
    o.delete_extra = delete_extra;
    auto result = compare_trees(o);
    EXPECT_TRUE(result) << result.error().text();
    std::vector<std::string> lines;
    // EXPECT_TRUE records a failure but carries on, and ASSERT_TRUE cannot be used in a function
    // that returns a value, so this return keeps value() from being reached without a result.
    if (!result) return lines;
    for (const auto& e : result.value()) lines.push_back(std::string(sync_action_text(e.action)) + " " + e.rel);
    return lines;
  }
};

TEST_F(CompareObjectStorageTest, ALocalFolderAgainstABucketFolderAndBack) {
  TX_RERUN_IN_KEYRING_SESSION();
  start();
  const std::string drive = mount();
  put("alpha/dst/same.txt", "same");
  put("alpha/dst/changed.txt", "123");
  put("alpha/dst/extra/e.txt", "e");
  fs::create_directories(tmp_ / "src/new");
  write_file(tmp_ / "src/same.txt", "same");
  write_file(tmp_ / "src/changed.txt", "1234");
  write_file(tmp_ / "src/new/n.txt", "n");
  // changed.txt has 4 bytes against 3, while new and extra each stand for the file inside them.
  // same.txt gives no line as long as the local file is at most 2 s newer.
  EXPECT_EQ(compare(tmp_ / "src", drive + "/dst", true),
            (std::vector<std::string>{"update changed.txt", "copy new", "delete extra"}));
  // A target that does not exist counts as empty, so everything on the drive is to be copied.
  EXPECT_EQ(compare(drive + "/dst", tmp_ / "not yet", false),
            (std::vector<std::string>{"copy changed.txt", "copy extra", "copy same.txt"}));
  const auto call = rclone_calls().back();
  EXPECT_EQ(call.args, (std::vector<std::string>{"lsjson", "--recursive", "--no-mimetype", "--contimeout", "15s",
                                                  "--timeout", "2m", "--retries", "2", "TANDEMIX:alpha/dst"}));

}

}  // namespace
}  // namespace tandemix
