#include "volumes/disk_images.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/program_paths.h"
#include "../../tests/fakes/fake_program.h"

namespace tandemix::volumes {
namespace {

namespace fs = std::filesystem;

// The head of a real "info" listing, then one block per image in the tool's format.
std::string listing(const std::vector<std::string>& blocks, const std::string& separator = std::string(16, '=')) {
  std::string text = "framework       : 671\ndriver          : 10.15v671\n";
  for (const auto& block : blocks) text += separator + "\n" + block;
  return text;
}

std::string block(const std::string& image, const std::string& devices, const std::string& alias = "") {
  return "image-path      : " + image + "\nimage-alias     : " + (alias.empty() ? image : alias) +
         "\nshadow-path     : <none>\nimage-type      : UDIF read-only compressed (zlib)\n"
         "system-image    : TRUE\nblockcount      : 204800\n" +
         devices;
}

class DiskImagesTest : public ::testing::Test {
 protected:
  void write(const std::string& suffix, const std::string& text) {
    std::ofstream(hdiutil_.path() + suffix, std::ios::binary | std::ios::trunc) << text;
  }
  std::vector<std::vector<std::string>> args() {
    std::vector<std::vector<std::string>> all;
    for (const auto& call : hdiutil_.calls()) all.push_back(call.args);
    return all;
  }
  fakes::TempFolder tmp_;
  fakes::FakeProgram hdiutil_{tmp_.path(), "hdiutil", std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/hdiutil"};
  ScopedProgramOverride use_fake_{Program::Hdiutil, hdiutil_.path()};
};

TEST_F(DiskImagesTest, BlocksAreCutAtSixteenEqualSignsAndMatchByPathAliasOrName) {
  const std::string x = block("/Users/ann/x.dmg", "/dev/disk4\tGUID_partition_scheme\t\n");
  const std::string aliased = block("/private/tmp/other.dmg", "/dev/disk5\t\n", "/Users/ann/aliased.dmg");
  // A run of twenty gives a piece of four "=" before the next line: it matches nothing.
  const std::string text = listing({x, aliased}, std::string(20, '='));
  EXPECT_EQ(parse_hdiutil_info(text, "/Users/ann/x.dmg"), "====\n" + x);
  EXPECT_EQ(parse_hdiutil_info(text, "/Users/ann/aliased.dmg"), "====\n" + aliased);
  EXPECT_EQ(parse_hdiutil_info(text, "/Users/ann/y.dmg"), std::nullopt);
  EXPECT_EQ(parse_hdiutil_info("", "/Users/ann/x.dmg"), std::nullopt);
  EXPECT_EQ(parse_hdiutil_info(listing({"image-path : \n"}), "/"), std::nullopt);  // no file name
  // Values lose leading blanks and colons, lines their surrounding white space.
  EXPECT_TRUE(parse_hdiutil_info(listing({"  image-path::: \t/a/x.dmg  \r\n"}), "/a/x.dmg"));
}

// A name match needs a "/" before the name, and any exact match wins over it; of several name
// matches the first block wins.
TEST_F(DiskImagesTest, AnExactMatchAnywhereWinsAndANameMatchNeedsItsSlash) {
  const std::string ax = block("/b/ax.dmg", "/dev/disk2\t\n");
  const std::string bx = block("/b/x.dmg", "/dev/disk3\t\n");
  const std::string cx = block("/c/x.dmg", "/dev/disk4\t\n");
  const std::string ax_exact = block("/a/x.dmg", "/dev/disk5\t\n");
  EXPECT_EQ(parse_hdiutil_info(listing({ax}), "/a/x.dmg"), std::nullopt);
  EXPECT_EQ(parse_hdiutil_info(listing({ax, bx, cx}), "/a/x.dmg"), "\n" + bx);
  EXPECT_EQ(parse_hdiutil_info(listing({bx, ax_exact}), "/a/x.dmg"), "\n" + ax_exact);
}

TEST_F(DiskImagesTest, AnImageReachedThroughALinkMatchesItsResolvedPath) {
  const std::string real = tmp_ / "real.dmg";
  std::ofstream(real) << "image";
  ASSERT_EQ(symlink(real.c_str(), (tmp_ / "link.dmg").c_str()), 0);
  write(".info", listing({block(real, "/dev/disk4\tGUID_partition_scheme\t\n/dev/disk4s1\tApple_HFS\t/Volumes/Real\n")}));
  EXPECT_EQ(find_image_mount(tmp_ / "link.dmg"), "/Volumes/Real");
  EXPECT_EQ(args(), (std::vector<std::vector<std::string>>{{"info"}}));
}

TEST_F(DiskImagesTest, TheMountPointIsTheFirstLineNamingAFolder) {
  write(".info", listing({block("/a/x.dmg",
                                "/dev/disk4\tGUID_partition_scheme\t\n"
                                "/dev/disk4s1\tEFI\t/dev/disk9\n"
                                "/dev/disk4s2\tApple_HFS\t/Volumes/X \t\n"
                                "/dev/disk4s3\tApple_HFS\t/Volumes/Later\n")}));
  EXPECT_EQ(find_image_mount("/a/x.dmg"), "/Volumes/X");
  write(".info.status", "1");
  EXPECT_EQ(find_image_mount("/a/x.dmg"), std::nullopt);  // a failed listing reads as not attached
}

TEST_F(DiskImagesTest, MountingAnAttachedImageAnswersItsMountPointWithoutAttaching) {
  write(".info", listing({block("/a/x.dmg", "/dev/disk4s1\tApple_HFS\t/Volumes/X\n")}));
  EXPECT_EQ(mount_dmg("/a/x.dmg").value_or(""), "/Volumes/X");
  EXPECT_EQ(args(), (std::vector<std::vector<std::string>>{{"info"}}));
}

TEST_F(DiskImagesTest, AttachGetsItsArgumentsAndAYesAndAnswersTheLastMountPoint) {
  write(".attach.out",
        "/dev/disk4          \tGUID_partition_scheme          \t\n"
        "/dev/disk4s1        \tApple_HFS                      \t/Volumes/First\n"
        "/dev/disk4s2        \tApple_HFS                      \t/Volumes/Second\n"
        "/dev/disk4s3        \tEFI                            \t\n");
  EXPECT_EQ(mount_dmg("/a/my image.dmg").value_or(""), "/Volumes/Second");
  const auto calls = hdiutil_.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].args, (std::vector<std::string>{"attach", "-noautoopen", "-noverify", "/a/my image.dmg"}));
  EXPECT_EQ(calls[1].input, "Y\n");
}

TEST_F(DiskImagesTest, AttachFailuresAnswerAsTheListingSaysAfterwards) {
  write(".attach.status", "1");
  write(".attach.err", "  hdiutil: attach failed - Ressource belegt\n");
  const Result<std::string> failed = mount_dmg("/a/x.dmg");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "hdiutil attach fehlgeschlagen: hdiutil: attach failed - Ressource belegt");

  // Failed, but the image is attached all the same.
  write(".attached", listing({block("/a/x.dmg", "/dev/disk4s1\tApple_HFS\t/Volumes/X\n")}));
  EXPECT_EQ(mount_dmg("/a/x.dmg").value_or(""), "/Volumes/X");

  fs::remove(hdiutil_.path() + ".attached");
  fs::remove(hdiutil_.path() + ".info");
  write(".attach.status", "0");
  write(".attach.out", "/dev/disk4\tGUID_partition_scheme\t\n");
  const Result<std::string> no_point = mount_dmg("/a/x.dmg");
  ASSERT_FALSE(no_point);
  EXPECT_EQ(no_point.error().text(), "Mountpunkt nicht gefunden");
}

TEST_F(DiskImagesTest, DetachPrefersTheWholeDiskAndForcesWhenThePlainDetachFails) {
  write(".info", listing({block("/a/x.dmg", "/dev/disk4s1\tApple_HFS\t/Volumes/X\n/dev/disk4\tGUID_partition_scheme\t\n")}));
  ASSERT_TRUE(detach_dmg("/a/x.dmg"));
  EXPECT_EQ(args().back(), (std::vector<std::string>{"detach", "/dev/disk4"}));

  write(".detach.status", "16");
  ASSERT_TRUE(detach_dmg("/a/x.dmg"));
  const auto calls = args();
  EXPECT_EQ(calls[calls.size() - 2], (std::vector<std::string>{"detach", "/dev/disk4"}));
  EXPECT_EQ(calls.back(), (std::vector<std::string>{"detach", "-force", "/dev/disk4"}));

  write(".force.status", "16");
  write(".detach.err", "hdiutil: couldn't unmount \"disk4\" - Resource busy\n");
  const Status both = detach_dmg("/a/x.dmg");
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error().text(), "hdiutil detach fehlgeschlagen: hdiutil: couldn't unmount \"disk4\" - Resource busy");
}

TEST_F(DiskImagesTest, DetachNeedsABlockAndADevice) {
  write(".info", listing({block("/a/x.dmg", "/dev/disk4s1\tApple_HFS\t/Volumes/X\n")}));
  write(".info.status", "1");  // the listing counts whatever the tool's status
  ASSERT_TRUE(detach_dmg("/a/x.dmg"));
  EXPECT_EQ(args().back(), (std::vector<std::string>{"detach", "/dev/disk4s1"}));

  const Status none = detach_dmg("/a/other.dmg");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "Image ist nicht gemountet");

  write(".info", listing({block("/a/x.dmg", "/dev/rdisk4\tApple_HFS\t/Volumes/X\n")}));
  const Status no_device = detach_dmg("/a/x.dmg");
  ASSERT_FALSE(no_device);
  EXPECT_EQ(no_device.error().text(), "Device nicht gefunden");
}

// This system has no image tool: nothing is attached, and attaching or detaching says why.
TEST(DiskImagesWithoutTool, AnswerNotAttachedOrNotAvailable) {
  EXPECT_EQ(find_image_mount("/a/x.dmg"), std::nullopt);
  const Result<std::string> mounted = mount_dmg("/a/x.dmg");
  ASSERT_FALSE(mounted);
  EXPECT_EQ(mounted.error().text(), "hdiutil: hdiutil ist auf diesem System nicht verfügbar");
  const Status detached = detach_dmg("/a/x.dmg");
  ASSERT_FALSE(detached);
  EXPECT_EQ(detached.error().text(), "hdiutil: hdiutil ist auf diesem System nicht verfügbar");
}

}  // namespace
}  // namespace tandemix::volumes
