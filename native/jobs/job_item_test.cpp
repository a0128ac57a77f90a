#include "jobs/job_item.h"

#include <gtest/gtest.h>

#include "platform/json_read.h"

namespace tandemix {
namespace {

// Job items arrive as the page wrote them: a name that is not UTF-8 holds lone surrogates, which
// must become the file's own bytes again, in both record forms.
TEST(JobItems, PathsInEitherFormNameTheBytesTheyStandFor) {
  const auto list = read_json_text(
      R"([{"src":"/in/d\udce9","dst":"/out/d\udce9","overwrite":true},["/in/x\ufffd","/out/x",false]])");
  ASSERT_TRUE(list.has_value());


  const std::vector<JobItem> items = job_items_from_json(*list);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].src, "/in/d\xE9");
  EXPECT_EQ(items[0].dst, "/out/d\xE9");
  EXPECT_TRUE(items[0].overwrite);
  EXPECT_EQ(items[1].src, "/in/x\xEF\xBF\xBD");  // a real U+FFFD stays what it is
  EXPECT_FALSE(items[1].overwrite);
}

TEST(JobItems, TheObjectStorageMountPathNamesItsBytes) {
  const auto value = read_json_text(R"({"profile":{"id":"p","name":"n","protocol":"s3","endpoint":"http://h"},"mountPath":"/m/\udcff","sourceIsObjectStorage":true})");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(object_storage_request_from_json(*value).mount_path, "/m/\xFF");
}

}  // namespace
}  // namespace tandemix
