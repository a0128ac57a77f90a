/*
 * Checks the pictures and error texts that read_image_thumb returns, using source files written
 * into files_. The tests mostly go through thumb(), which folds a failure or the decoded data URL
 * into one Picture, so a test can compare size, centre colour or error text directly. The failure
 * test calls read_image_thumb itself, because it must tell a failed result from a picture. TMPDIR
 * points at temp_ for the life of the fixture, and TearDown looks there after the test body, so
 * leftovers of a request fail the test that made them.
 */
#include "browse/image_thumb.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "../../tests/support/scoped_env.h"
#include "../../tests/support/temp_folder.h"
#include "../../tests/support/test_images.h"

namespace tandemix {
namespace {

namespace fs = std::filesystem;
using test_support::Picture;

constexpr std::uint32_t kRed = 0xff0000, kBlue = 0x0000ff;

// Requests run with TMPDIR pointing at a folder of the test's own, which must be empty again
// after every request.
class ImageThumbTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so temp_ still exists when it is examined.
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(temp_.path())) << "a request left something in the temporary folder";
  }
  // The name may contain a folder, as in "a/x.png", so the parent is created first. One colour is
  // passed for both colour arguments, which lets a test recognise the source by the centre of its
  // thumbnail.
  std::string image(const std::string& name, int width, int height, std::uint32_t colour = kRed) {
    const std::string path = files_ / name;
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_EQ(test_support::write_test_image(path, width, height, colour, colour), "") << name;
    return path;
  }
  // A failure becomes a Picture of zero size with the error text in its last field, so an
  // expectation on the size or the text fails with a readable value.
  Picture thumb(const std::string& path, std::uint32_t size) {
    auto url = read_image_thumb(path, size);
    if (!url.ok()) return Picture{0, 0, 0, 0, 0, url.error().text()};
    return test_support::picture_of_data_url(url.value());
  }
  test_support::TempFolder files_;
  test_support::TempFolder temp_;
  // Must stay below temp_: members are initialised in order of declaration, and this one reads
  // temp_.path().
  test_support::ScopedEnv tmpdir_{"TMPDIR", temp_.path()};
};

TEST_F(ImageThumbTest, TheSizeAskedForIsBoundedAndZeroMeans256) {
  const std::string source = image("square.png", 2000, 2000);
  struct Case {
    std::uint32_t size;
    int edge;
  };
  // The source is larger than all these edges, so the bound alone decides the result: 0 gives 256
  // and 5000 is cut to 1024. It is square, so both sides reach the edge.
  for (const Case& c : {Case{0, 256}, Case{256, 256}, Case{5000, 1024}, Case{64, 64}}) {
    const Picture p = thumb(source, c.size);
    EXPECT_EQ(p.error, "") << c.size;
    EXPECT_EQ(std::make_pair(p.width, p.height), std::make_pair(c.edge, c.edge)) << c.size;
  }
  EXPECT_EQ(thumbnail_edge(0), 256);
  EXPECT_EQ(thumbnail_edge(1024), 1024);
  // 1025 is the first size that is cut; 1024 above is the largest that is kept.
  EXPECT_EQ(thumbnail_edge(1025), 1024);
}

// Both requests write "x.png.png" at the same moment: each into its own folder.
TEST_F(ImageThumbTest, SameNamedPicturesAskedAtOnceEachGetTheirOwn) {
  const std::string red = image("a/x.png", 300, 300, kRed);
  const std::string blue = image("b/x.png", 300, 300, kBlue);
  for (int round = 0; round < 5; ++round) {
    // The explicit async policy starts a thread for each request; the default policy could defer
    // one until get() and the two would never overlap.
    auto a = std::async(std::launch::async, [&] { return thumb(red, 0); });
    auto b = std::async(std::launch::async, [&] { return thumb(blue, 0); });
    EXPECT_EQ(a.get().centre, kRed);
    EXPECT_EQ(b.get().centre, kBlue);
  }
}

TEST_F(ImageThumbTest, WhatGivesNoPictureFailsAndLeavesNothingBehind) {
  test_support::write_bytes(files_ / "text.png", "not a picture");
  // Only a header that announces 60000 x 60000 pixels, 3.6 billion in all, with no picture data
  // behind it.
  test_support::write_bytes(files_ / "huge.png", test_support::png_header_only(60000, 60000));
  mkfifo((files_ / "pipe.png").c_str(), 0600);
  struct Case {
    std::string path;
    std::string text;
  };
  const Case cases[] = {
      {files_ / "text.png", "Thumbnail nicht gefunden"},
      {files_ / "huge.png", "Thumbnail nicht gefunden"},
      {files_.path(), "Thumbnail nicht gefunden"},
      {files_ / "pipe.png", "Thumbnail nicht gefunden"},  // opened without waiting for a writer
      {files_ / "missing.png", "No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    // The request runs on its own thread so that one taking more than 30 seconds is reported with
    // its path.
    auto answer = std::async(std::launch::async, [&] { return read_image_thumb(c.path, 256); });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready) << c.path;
    const auto url = answer.get();
    ASSERT_FALSE(url.ok()) << c.path;
    EXPECT_EQ(url.error().text(), c.text) << c.path;
  }
}

TEST_F(ImageThumbTest, ATildePathAndANameTooLongForASuffixStillGiveAPicture) {
  test_support::ScopedEnv home("HOME", files_.path());
  image("home.jpg", 40, 20);
  // The 40 x 20 source is smaller than the default edge of 256 and keeps its width: a thumbnail is
  // not enlarged.
  EXPECT_EQ(thumb("~/home.jpg", 0).width, 40);
  // 250 + 4 = 254 bytes, just within the usual limit of 255 for a file name. A further ".png"
  // would make 258, so the output cannot be named after the source in the usual way.
  const std::string long_name = std::string(250, 'n') + ".png";
  image(long_name, 30, 10);
  EXPECT_EQ(thumb(files_ / long_name, 0).width, 30);
}

}  // namespace
}  // namespace tandemix
