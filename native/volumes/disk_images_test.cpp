#include "volumes/disk_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "../../tests/support/disk_image_files.h"
#include "../../tests/support/rerun_test.h"
#include "platform/child_process.h"
#include "remote/remote_test_support.h"
#include "volumes/loop_devices.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;
using test_support::make_compressed_image;
using test_support::make_ext4_image;
using test_support::make_squashfs_image;
using test_support::write_files;

std::string read_file(const std::string& path) { return remote::testing::read_text(path); }

// Real images on real loop devices, as root in a private mount namespace, with no system bus:
// the way of losetup and mount. Loop devices belong to the whole machine, so every one that
// holds a file of the test is deleted at the end whatever happened.
class DiskImagesTest : public remote::testing::RemoteDriveTest {
 protected:
  void SetUp() override {
    RemoteDriveTest::SetUp();
    write_files(files(), {{"hello.txt", "hello from the image\n"}});
  }
  void TearDown() override {
    for (const LoopDevice& loop : attached_loop_devices()) {
      if (loop.backing_file.rfind(tmp_.path() + "/", 0) != 0) continue;
      ChildRequest request;
      request.program = "/sbin/losetup";
      request.args = {"--detach", loop.device};
      (void)run_child(std::move(request));
    }
    RemoteDriveTest::TearDown();
  }
  std::string files() const { return tmp_.path() + "/files"; }
  std::string image(const std::string& name) const { return tmp_.path() + "/" + name; }
  // Loop devices holding the file (or a raw copy in the data folder).
  std::vector<LoopDevice> loops_of_test() const {
    std::vector<LoopDevice> found;
    for (const LoopDevice& loop : attached_loop_devices()) {
      if (loop.backing_file.rfind(tmp_.path() + "/", 0) == 0) found.push_back(loop);
    }
    return found;
  }
  std::vector<std::string> unpacked_copies() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tmp_.path() + "/data home/Tandemix/Images", ec)) {
      names.push_back(e.path().filename());
    }
    return names;
  }

  test_support::ScopedEnv no_bus_{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + tmp_.path() + "/no-system-bus"};
};

#define SKIP_UNLESS_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root"

TEST_F(DiskImagesTest, Ext4SquashfsAndCompressedImagesAttachListAndDetach) {
  SKIP_UNLESS_ROOT();
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  ASSERT_EQ(make_ext4_image(image("plain.dmg"), files()), "");
  ASSERT_EQ(make_squashfs_image(image("packed.dmg"), files()), "");
  ASSERT_EQ(make_ext4_image(image("raw.img"), files()), "");
  ASSERT_EQ(make_compressed_image(image("raw.img"), image("Zipped.DMG")), "");
  const struct {
    const char* name;
    const char* folder;
    std::size_t unpacked;  // the raw copy and its record while attached
  } cases[] = {{"plain.dmg", "plain", 0}, {"packed.dmg", "packed", 0}, {"Zipped.DMG", "Zipped", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_image_mount(image(c.name)), std::nullopt);
    Result<std::string> point = mount_dmg(image(c.name));
    ASSERT_TRUE(point) << point.error().text();
    EXPECT_EQ(point.value(), volumes() + "/" + c.folder);
    EXPECT_EQ(read_file(point.value() + "/hello.txt"), "hello from the image\n");
    EXPECT_EQ(find_image_mount(image(c.name)), point.value());
    EXPECT_EQ(unpacked_copies().size(), c.unpacked);
    // Read-only, and nothing set-user-id from another machine runs.
    std::ofstream(point.value() + "/new.txt") << "x";
    EXPECT_FALSE(fs::exists(point.value() + "/new.txt"));

    // Attached already: the same mount point, no second loop device.
    Result<std::string> again = mount_dmg(image(c.name));
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again.value(), point.value());
    EXPECT_EQ(loops_of_test().size(), 1u);

    ASSERT_TRUE(detach_dmg(image(c.name)));
    EXPECT_TRUE(loops_of_test().empty());
    EXPECT_FALSE(fs::exists(point.value()));
    EXPECT_EQ(find_image_mount(image(c.name)), std::nullopt);
    EXPECT_TRUE(unpacked_copies().empty());  // the compressed image's raw copy goes with it
    const Status twice = detach_dmg(image(c.name));
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().text(), "Image ist nicht gemountet");
  }
}

TEST_F(DiskImagesTest, AnImageIsFoundThroughALinkAndRemountedWhenItsMountWasUndone) {
  SKIP_UNLESS_ROOT();
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  ASSERT_EQ(make_ext4_image(image("plain.dmg"), files()), "");
  ASSERT_EQ(symlink(image("plain.dmg").c_str(), image("link.dmg").c_str()), 0);
  Result<std::string> point = mount_dmg(image("link.dmg"));
  ASSERT_TRUE(point) << point.error().text();
  EXPECT_EQ(find_image_mount(image("plain.dmg")), point.value());
  EXPECT_EQ(find_image_mount(image("link.dmg")), point.value());

  // A clean-up unmounted it but left the loop device: mounting uses that device again.
  ASSERT_EQ(test_support::run_tool("/bin/umount", {point.value()}), "");
  EXPECT_EQ(find_image_mount(image("plain.dmg")), std::nullopt);
  Result<std::string> again = mount_dmg(image("plain.dmg"));
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(read_file(again.value() + "/hello.txt"), "hello from the image\n");
  EXPECT_EQ(loops_of_test().size(), 1u);
  ASSERT_TRUE(detach_dmg(image("link.dmg")));
  EXPECT_TRUE(loops_of_test().empty());
}

// A desktop's udev opens every new loop device to probe it, and the kernel then only promises the
// detach: the image counts as detached once its file is really free.
TEST_F(DiskImagesTest, ADetachWaitsForAnotherProgramThatHoldsTheDevice) {
  SKIP_UNLESS_ROOT();
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  ASSERT_EQ(make_ext4_image(image("plain.dmg"), files()), "");
  Result<std::string> point = mount_dmg(image("plain.dmg"));
  ASSERT_TRUE(point) << point.error().text();
  ASSERT_EQ(loops_of_test().size(), 1u);
  const int held = open(loops_of_test().front().device.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  std::thread prober([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close(held);
  });
  const Status detached = detach_dmg(image("plain.dmg"));
  const bool free_when_answered = loops_of_test().empty();
  prober.join();
  ASSERT_TRUE(detached) << detached.error().text();
  EXPECT_TRUE(free_when_answered);
  EXPECT_FALSE(fs::exists(point.value()));
}

// Every refusal says why, and leaves no loop device, no mount folder and no raw copy behind.
TEST_F(DiskImagesTest, FailuresSayWhyAndLeaveNothingAttached) {
  SKIP_UNLESS_ROOT();
  TX_RERUN_IN_PRIVATE_MOUNT_NAMESPACE();
  std::ofstream(image("zeros.dmg"), std::ios::binary) << std::string(1024 * 1024, '\0');
  std::ofstream(image("text.dmg"), std::ios::binary) << "just text\n";
  std::ofstream(image("empty.dmg"), std::ios::binary) << "";
  fs::create_directory(image("folder.dmg"));
  std::string broken(64 * 1024, 'x');
  broken += "koly" + std::string(508, '\0');  // a trailer that points at nothing
  std::ofstream(image("broken.dmg"), std::ios::binary) << broken;
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"zeros.dmg", "Das Dateisystem des Images kann dieses System nicht lesen"},
      {"text.dmg", "Das Dateisystem des Images kann dieses System nicht lesen"},
      {"empty.dmg", "Die Datei ist kein Disk-Image"},
      {"folder.dmg", "Die Datei ist kein Disk-Image"},
      {"broken.dmg", "Die Datei ist kein lesbares Disk-Image: ERROR: dmg image is corrupted"},
      {"missing.dmg", "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> point = mount_dmg(image(c.name));
    ASSERT_FALSE(point);
    EXPECT_EQ(point.error().text(), c.text);
    EXPECT_TRUE(loops_of_test().empty());
    EXPECT_TRUE(unpacked_copies().empty());
    EXPECT_TRUE(drive_folders().empty());
  }
}

// Without udisks an ordinary user may not attach anything: it is said, and nothing is tried.
TEST_F(DiskImagesTest, WithoutUdisksAnOrdinaryUserIsRefused) {
  if (test_support::running_unprivileged()) {
    const Result<std::string> point = mount_dmg(test_support::unprivileged_fixture());
    test_support::answer_from_unprivileged(point ? "mounted" : point.error().text());
    return;
  }
  SKIP_UNLESS_ROOT();
  ASSERT_EQ(make_squashfs_image(image("packed.dmg"), files()), "");
  ASSERT_EQ(chmod(tmp_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(image("packed.dmg").c_str(), 0644), 0);
  const std::optional<std::string> seen = test_support::ask_unprivileged(
      image("packed.dmg"), {{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + tmp_.path() + "/no-system-bus"},
                            {"XDG_DATA_HOME", tmp_.path() + "/data home"}});
  EXPECT_EQ(seen, "Keine Berechtigung, Disk-Images einzubinden (udisks ist nicht erreichbar, und nur root hat "
                  "Loop-Geräte)");
  EXPECT_TRUE(loops_of_test().empty());
}

}  // namespace
}  // namespace tandemix::volumes
