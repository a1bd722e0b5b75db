// A Kindle book's image record: the page as a baseline JPEG that fits the
// limit, at the best quality that fits, shrunk only when no quality does.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include "book/mobi_stand_in.h"
#include "tests/book/book_test_support.h"

namespace {

struct Read {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = true;
};

Read ReadJpeg(const std::string& jpeg) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&info, TRUE);
  const Read read{static_cast<int>(info.image_width), static_cast<int>(info.image_height),
                  info.num_components, static_cast<bool>(info.progressive_mode)};
  jpeg_destroy_decompress(&info);
  return read;
}

TEST(MobiStandIn, FitsTheLimitAtItsSizeOrShrinksKeepingItsShape) {
  struct Case {
    const char* name;
    int width, height;
    bool color;
    std::size_t limit;
    bool keepsSize;
  };
  const Case cases[] = {
      {"small gray page", 60, 80, false, kImageRecordLimit, true},
      {"small colour page", 60, 80, true, kImageRecordLimit, true},
      // Noise does not compress: no quality fits this limit at full size.
      {"noise past the limit", 300, 400, false, 6000, false},
      {"colour noise past the limit", 300, 400, true, 9000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BookPage page = NoisePage(c.width, c.height, 7);
    const std::string jpeg = StandInJpeg(page.bytes, c.color, c.limit);
    EXPECT_LE(jpeg.size(), c.limit);
    const Read read = ReadJpeg(jpeg);
    EXPECT_FALSE(read.progressive);
    EXPECT_EQ(read.components, c.color ? 3 : 1);
    if (c.keepsSize) {
      EXPECT_EQ(read.width, c.width);
      EXPECT_EQ(read.height, c.height);
    } else {
      EXPECT_LT(read.width, c.width);
      EXPECT_NEAR(static_cast<double>(read.height) / read.width,
                  static_cast<double>(c.height) / c.width, 0.02);
    }
  }
}

// The quality is the best that fits: a limit just below the best quality's
// size gives a smaller file, but still at full size.
TEST(MobiStandIn, TakesTheBestQualityThatFits) {
  const BookPage page = NoisePage(120, 160, 3);
  const std::string best = StandInJpeg(page.bytes, false, kImageRecordLimit);
  const std::string lower = StandInJpeg(page.bytes, false, best.size() - 1);
  EXPECT_LT(lower.size(), best.size());
  EXPECT_EQ(ReadJpeg(lower).width, 120);
}

TEST(MobiStandIn, TheThumbnailFitsItsBoxAndKeepsItsShape) {
  const BookPage page = NoisePage(660, 1880, 5);
  const Read read = ReadJpeg(ThumbnailJpeg(page.bytes, false));
  EXPECT_LE(read.width, kThumbnailWidth);
  EXPECT_EQ(read.height, kThumbnailHeight);
  EXPECT_EQ(read.width, 165);
}

}  // namespace
