#include "remote/remote_mounts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "remote/mount_registry.h"
#include "../../tests/support/temp_folder.h"

namespace tandemix::remote {
namespace {

using test_support::TempFolder;

class RemoteMountsTest : public ::testing::Test {
 protected:
  void TearDown() override { lock_mount_registry().records().clear(); }
  static void add(const std::string& path, const std::string& descriptor, bool object_storage) {
    MountRecord record;
    record.mount_path = path;
    record.label = std::filesystem::path(path).filename().string();
    record.descriptor = descriptor;
    if (object_storage) {
      record.object_storage = nlohmann::json{{"id", "p1"}};
      record.home_path = path + "/bucket";
    }
    lock_mount_registry().records().push_back(std::move(record));
  }
};

// /proc stands for a drive whose folder is mounted; a plain folder for one whose mount vanished.
TEST_F(RemoteMountsTest, ListsObjectStorageAlwaysAndServersWhileMounted) {
  TempFolder tmp;
  const std::string gone = tmp.path() + "/Server", objects = tmp.path() + "/Bucket caf\xe9";
  std::filesystem::create_directories(gone);
  add(gone, "sftp://ann@host:22", false);
  add("/proc", "smb://bob@nas:445", false);
  add(objects, "s3://p1", true);

  const CommandResult answer = remote_mounts_command(CommandArgs("remote_mounts"), CommandContext{});
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.serialized_text(),
            R"([{"path":"/proc","homePath":null,"label":"proc","descriptor":"smb://bob@nas:445"},)"
            R"({"path":")" + tmp.path() + R"(/Bucket caf\udce9","homePath":")" + tmp.path() +
                R"(/Bucket caf\udce9/bucket","label":"Bucket caf\udce9","descriptor":"s3://p1"}])");
  EXPECT_EQ(lock_mount_registry().records().size(), 3u) << "a vanished drive stays registered";
}

TEST_F(RemoteMountsTest, AnEmptyRegistryIsAnEmptyList) {
  EXPECT_EQ(remote_mounts_command(CommandArgs("remote_mounts"), CommandContext{}).serialized_text(), "[]");
}

}  // namespace
}  // namespace tandemix::remote
