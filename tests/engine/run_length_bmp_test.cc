// Run-length compressed BMP pages (RLE8 and RLE4), which stb_image refuses:
// one written by ImageMagick, one built here byte by byte, and broken ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "encoded_pages.h"
#include "engine/page_error.h"
#include "engine/page_reader.h"
#include "engine_test_support.h"

namespace {

using namespace encoded_pages;

void PutLittleEndian(Bytes& bytes, unsigned value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// A BMP of `indexes` (one palette index a pixel, bottom-up) run-length
// encoded with RLE8 (`bits` 8) or RLE4 (`bits` 4): each row as runs of one
// index, then end of line; end of bitmap after the last.
Bytes RunLengthBmp(const VImage& indexes, const std::vector<unsigned>& palette, int bits) {
  Bytes pixels;
  for (int y = indexes.height() - 1; y >= 0; --y) {
    for (int x = 0; x < indexes.width();) {
      int run = 1;
      while (x + run < indexes.width() && run < 255 && indexes(x + run, y) == indexes(x, y)) ++run;
      pixels.push_back(static_cast<char>(run));
      const unsigned index = indexes(x, y);
      pixels.push_back(static_cast<char>(bits == 8 ? index : index << 4 | index));
      x += run;
    }
    pixels.append("\0\0", 2);  // end of line
  }
  pixels.append("\0\1", 2);  // end of bitmap
  const unsigned offset = 14 + 40 + static_cast<unsigned>(palette.size()) * 4;
  Bytes file = "BM";
  PutLittleEndian(file, offset + static_cast<unsigned>(pixels.size()), 4);
  PutLittleEndian(file, 0, 4);
  PutLittleEndian(file, offset, 4);
  PutLittleEndian(file, 40, 4);
  PutLittleEndian(file, static_cast<unsigned>(indexes.width()), 4);
  PutLittleEndian(file, static_cast<unsigned>(indexes.height()), 4);
  PutLittleEndian(file, 1, 2);
  PutLittleEndian(file, static_cast<unsigned>(bits), 2);
  PutLittleEndian(file, bits == 8 ? 1 : 2, 4);  // BI_RLE8, BI_RLE4
  PutLittleEndian(file, static_cast<unsigned>(pixels.size()), 4);
  PutLittleEndian(file, 2835, 4);
  PutLittleEndian(file, 2835, 4);
  PutLittleEndian(file, static_cast<unsigned>(palette.size()), 4);
  PutLittleEndian(file, 0, 4);
  for (const unsigned rgb : palette) PutLittleEndian(file, rgb, 4);  // B, G, R, 0 in little-endian order
  return file + pixels;
}

VImage Indexes(int width, int height, int levels) {
  VImage indexes(width, height, 1, 1);
  cimg_forXY(indexes, x, y) indexes(x, y) = static_cast<unsigned char>((x / 3 + y) % levels);
  return indexes;
}

// Palette entry i: red i * 16, green 255 - i * 16, blue i * 7.
std::vector<unsigned> Palette(int colours) {
  std::vector<unsigned> palette;
  for (unsigned i = 0; i < static_cast<unsigned>(colours); ++i) palette.push_back((i * 16) << 16 | (255 - i * 16) << 8 | i * 7);
  return palette;
}

VImage Coloured(const VImage& indexes) {
  VImage page(indexes.width(), indexes.height(), 1, 3);
  cimg_forXY(indexes, x, y) {
    const unsigned i = indexes(x, y);
    page(x, y, 0, 0) = static_cast<unsigned char>(i * 16);
    page(x, y, 0, 1) = static_cast<unsigned char>(255 - i * 16);
    page(x, y, 0, 2) = static_cast<unsigned char>(i * 7);
  }
  return page;
}

DecodedPage Decode(const std::string& name, const Bytes& bytes) {
  return DecodePageBytes(name, Data(bytes), bytes.size());
}

TEST(RunLengthBmp, HandMadeRle8AndRle4PagesDecodeToTheirPixels) {
  for (const int bits : {8, 4}) {
    SCOPED_TRACE(bits);
    const VImage indexes = Indexes(37, 11, 16);
    const DecodedPage page = Decode("page.bmp", RunLengthBmp(indexes, Palette(16), bits));
    EXPECT_EQ(page.image.spectrum(), 3);
    EXPECT_EQ(page.image, Coloured(indexes));
  }
}

// An encoder that is not this test's: ImageMagick's RLE8, against the
// page it was made from.
TEST(RunLengthBmp, ImageMagicksRle8DecodesToTheSourcePixels) {
  TempFolder folder;
  VImage gray(45, 30, 1, 1);
  cimg_forXY(gray, x, y) gray(x, y) = static_cast<unsigned char>(((x / 5 + y / 4) % 8) * 32);
  gray.save_png((folder / "page.png").c_str());
  const std::string command = "/usr/bin/convert '" + folder / "page.png" + "' -type Palette -compress RLE 'bmp3:" +
                              folder / "page.bmp" + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "ImageMagick (scripts/setup.sh) is needed";
  const Bytes bytes = FileBytes(folder / "page.bmp");
  ASSERT_GT(bytes.size(), 34u);
  ASSERT_EQ(bytes[30], 1) << "not written as RLE8";
  const DecodedPage page = Decode("page.bmp", bytes);
  ASSERT_EQ(page.image.width(), 45);
  ASSERT_EQ(page.image.height(), 30);
  for (int channel = 0; channel < page.image.spectrum(); ++channel) {
    EXPECT_EQ(page.image.get_channel(channel), gray) << "channel " << channel;
  }
}

TEST(RunLengthBmp, BrokenAndHugeOnesAreRefusedWithAReason) {
  const Bytes good = RunLengthBmp(Indexes(20, 6, 16), Palette(16), 8);
  Bytes huge = good;
  for (int i = 0; i < 4; ++i) huge[18 + i] = huge[22 + i] = i == 1 ? '\xEA' : i == 0 ? '\x60' : '\0';  // 60000 x 60000
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"cut off in its pixels", good.substr(0, good.size() - 30), "the file is cut short"},
      {"cut off in its palette", good.substr(0, 70), "the file is cut short"},
      {"over the pixel limit", huge, "megapixels"},
  };
  for (const Case& c : cases) {
    try {
      Decode("page.bmp", c.bytes);
      ADD_FAILURE() << c.what << ": decoded";
    } catch (const PageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.what << ": " << error.what();
    }
  }
}

}  // namespace
