/*
 * Checks the thumbnail writer by making small image files in a temporary folder, turning them into
 * PNGs and measuring what comes back. The tests cover fitting into the box, the image formats,
 * embedded orientation, content that gives no picture and a taken output path. Most of them go
 * through the fixture's helper, which opens the source, has the PNG written and reads size and
 * colours back from its bytes. The last test calls the writer directly because it has to choose
 * the output path itself.
 */
#include "platform/thumbnailer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../../tests/support/temp_folder.h"
#include "../../tests/support/test_images.h"

namespace tandemix {
namespace {

using test_support::Picture;

constexpr std::uint32_t kRed = 0xff0000, kBlue = 0x0000ff;

// Reports a failed thumbnail in two ways: through the optional failure string and in the error
// field of the returned Picture, so a test can check whichever suits it.
class ThumbnailerTest : public ::testing::Test {
 protected:
  // The thumbnail of the file at `source` as written to a new PNG, or the failure's text.
  Picture thumbnail(const std::string& source, int edge, std::string* failure = nullptr) {
    const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << source;
    // The counter gives each call an output name of its own, since the writer refuses a path that
    // exists and one test asks for several thumbnails.
    const std::string out = folder_ / ("out-" + std::to_string(++count_) + ".png");
    const Status written = write_thumbnail_png(fd, edge, out);
    close(fd);
    if (!written) {
      if (failure) *failure = written.error().text();
      return Picture{0, 0, 0, 0, 0, written.error().text()};
    }
    std::ostringstream bytes;
    bytes << std::ifstream(out, std::ios::binary).rdbuf();
    return test_support::picture_of_bytes(bytes.str());
  }
  std::string image(const std::string& name, int width, int height, std::uint32_t left = kRed,
                    std::uint32_t right = kBlue) {
    const std::string path = folder_ / name;
    EXPECT_EQ(test_support::write_test_image(path, width, height, left, right), "") << name;
    return path;
  }
  test_support::TempFolder folder_;
  int count_ = 0;
};

TEST_F(ThumbnailerTest, APictureIsFittedIntoTheBoxButNeverEnlarged) {
  struct Case {
    int width, height, edge, want_width, want_height;
  };
  // The longer side decides the scale: 1000x500 in a box of 256 shrinks by 0.256 to 256x128, while
  // 100x50 already fits and stays as it is. For 3x1000 the width would come to 0.768, so the last
  // case demands that a side never falls below one pixel.
  const Case cases[] = {
      {1000, 500, 256, 256, 128}, {100, 50, 256, 100, 50}, {500, 1000, 256, 128, 256},
      {2000, 2000, 1024, 1024, 1024}, {3, 1000, 256, 1, 256},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
    const Picture p = thumbnail(image(name, c.width, c.height), c.edge);
    EXPECT_EQ(p.error, "") << name;
    EXPECT_EQ(std::make_pair(p.width, p.height), std::make_pair(c.want_width, c.want_height)) << name;
  }
}

TEST_F(ThumbnailerTest, EveryImageKindThePreviewNamesRenders) {
  for (const char* ext : {"png", "jpg", "gif", "bmp", "tif", "svg", "ico", "jpeg", "webp", "tiff", "heic"}) {
    // Both halves are red, so the colour at the centre is clear even after lossy compression.
    const Picture p = thumbnail(image(std::string("picture.") + ext, 240, 120, kRed, kRed), 100);
    EXPECT_EQ(p.error, "") << ext;
    EXPECT_EQ(std::make_pair(p.width, p.height), std::make_pair(100, 50)) << ext;
    EXPECT_EQ(test_support::dominant(p.centre), kRed) << ext;
  }
}

TEST_F(ThumbnailerTest, TheEmbeddedOrientationTurnsThePictureUpright) {
  // Orientation 6: turned a quarter clockwise to be upright, so the left (red) half ends on top.
  const std::string path = folder_ / "turned.jpg";
  test_support::write_bytes(path, test_support::jpeg_with_orientation(400, 200, kRed, kBlue, 6));
  const Picture p = thumbnail(path, 256);
  ASSERT_EQ(p.error, "");
  // Upright, the 400x200 source is 200x400, and fitting that into 256 scales it by 0.64 to
  // 128x256. A fit that ignored the turn would give 256x128.
  EXPECT_EQ(std::make_pair(p.width, p.height), std::make_pair(128, 256));
  EXPECT_EQ(test_support::dominant(p.top_left), kRed);
  EXPECT_EQ(test_support::dominant(p.bottom), kBlue);
}

TEST_F(ThumbnailerTest, ContentThatIsNoWholePictureGivesNone) {
  const std::string text = folder_ / "x.png";
  test_support::write_bytes(text, "just some text, named like a picture\n");
  std::ostringstream png;
  png << std::ifstream(image("whole.png", 300, 300), std::ios::binary).rdbuf();
  const std::string cut = folder_ / "cut.png";
  test_support::write_bytes(cut, png.str().substr(0, png.str().size() / 2));
  const std::string huge = folder_ / "huge.png";
  // 60000 x 60000 is 3.6 billion pixels, far over the limit of 2^28 (about 268 million), so the
  // declared size alone must lead to the refusal.
  test_support::write_bytes(huge, test_support::png_header_only(60000, 60000));
  const std::string empty = folder_ / "empty.png";
  test_support::write_bytes(empty, "");
  for (const std::string& path : {text, cut, huge, empty}) {
    std::string failure;
    thumbnail(path, 256, &failure);
    EXPECT_EQ(failure, kNoThumbnailText) << path;
  }
}

TEST_F(ThumbnailerTest, ThePictureIsWrittenOnlyAsANewFile) {
  const std::string source = image("a.png", 10, 10);
  const std::string out = folder_ / "taken.png";
  test_support::write_bytes(out, "keep");
  const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  const Status written = write_thumbnail_png(fd, 256, out);
  close(fd);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().text(), "File exists (os error 17)");
  // The error alone would not show that the old file survived, so its content is read back too.
  std::ostringstream kept;
  kept << std::ifstream(out).rdbuf();
  EXPECT_EQ(kept.str(), "keep");
}

}  // namespace
}  // namespace tandemix
