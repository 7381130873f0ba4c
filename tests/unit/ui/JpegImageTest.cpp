/*
 * Tests decoding JPEG bytes into an image of four bytes per pixel. It checks the size and the
 * light and dark areas of the dialog background picture named by FS_CONFIG_BACKGROUND, the refusal
 * of bad or oversized input, and a stream cut in half.
 */
#include "ui/JpegImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace fs {
namespace {

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable path gives an empty string, which each test's first size assertion catches.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DecodeJpeg, TheDialogBackgroundIs442By342WithItsStrips) {
  std::string bytes = readFile(FS_CONFIG_BACKGROUND);
  ASSERT_FALSE(bytes.empty());
  BgraImage image;
  ASSERT_TRUE(DecodeJpeg(bytes, image));
  EXPECT_EQ(442, image.width);
  EXPECT_EQ(342, image.height);
  ASSERT_EQ(size_t{442} * 342 * 4, image.pixels.size());
  auto grey = [&](int x, int y) {
    // Rows are width * 4 bytes long, so pixel (200,150) starts at (150*442+200)*4 = 266,000. grey
    // averages the first three bytes of the pixel.
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return (p[0] + p[1] + p[2]) / 3;
  };
  EXPECT_GT(grey(200, 150), 200);            // light field
  EXPECT_LT(grey(200, 14), grey(200, 150));  // darker title strip
  EXPECT_LT(grey(6, 150), grey(200, 150));   // darker left strip
}

TEST(DecodeJpeg, BadInputGivesNoPicture) {
  std::string good = readFile(FS_CONFIG_BACKGROUND);
  ASSERT_GT(good.size(), 1000u);
  // The cap of 442*342-1 pixels is one below the picture's size, so even a well-formed stream must
  // be refused.
  struct {
    const char* name;
    std::string bytes;
    size_t maxPixels;
  } cases[] = {
      {"empty", "", kJpegMaxPixels},
      {"not_a_jpeg", "GIF89a....", kJpegMaxPixels},
      {"header_only", good.substr(0, 200), kJpegMaxPixels},
      {"over_the_pixel_cap", good, 442 * 342 - 1},
  };
  for (const auto& c : cases) {
    BgraImage image;
    // Setting a nonzero width beforehand shows that a failed decode resets the image rather than
    // leaving it as it was.
    image.width = 7;
    EXPECT_FALSE(DecodeJpeg(c.bytes, image, c.maxPixels)) << c.name;
    EXPECT_EQ(0, image.width) << c.name;
    EXPECT_TRUE(image.pixels.empty()) << c.name;
  }
}

// The test passes whether or not decoding the cut stream succeeds. Only a success is checked, and
// it must give the size the header declares.
TEST(DecodeJpeg, ACutPictureDecodesWhatIsThereWithoutCrashing) {
  std::string good = readFile(FS_CONFIG_BACKGROUND);
  BgraImage image;
  // libjpeg fills a cut-off stream with grey; the size is still that of the header.
  if (DecodeJpeg(good.substr(0, good.size() / 2), image)) {
    EXPECT_EQ(442, image.width);
    EXPECT_EQ(size_t{442} * 342 * 4, image.pixels.size());
  }
}

}  // namespace
}  // namespace fs
