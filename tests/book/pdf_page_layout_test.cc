// The PDF writer takes a page the converter made from the layout the PNG
// writer told, without reading the PNG again: what it embeds must be what
// reading the PNG gives, to the byte, and the layout must be the PNG's own.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "book/book_writer.h"
#include "book/pdf_page_image.h"
#include "engine/png_writer.h"
#include "tests/book/book_test_support.h"

namespace {

struct EnginePage {
  const char* name;
  int channels;
  PngPageFormat format;
  std::vector<int> values;  // the samples are these, in turn
  int bitDepth;             // as the PNG has it
  int colorType;
};

PngPageFormat FourBits(std::vector<int> levels) {
  PngPageFormat format;
  format.bitDepth = 4;
  format.levels = std::move(levels);
  return format;
}

const std::vector<int> kSixteenGrays = {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255};
const std::vector<int> kOddLevels = {0, 20, 90, 160, 230, 255};

std::vector<EnginePage> EnginePages() {
  std::vector<int> noise;
  for (int v = 0; v < 256; v += 3) noise.push_back(v);
  return {{"gray 8", 1, {}, noise, 8, PNG_COLOR_TYPE_GRAY},
          {"gray 4", 1, FourBits(kSixteenGrays), kSixteenGrays, 4, PNG_COLOR_TYPE_GRAY},
          {"gray palette 4", 1, FourBits(kOddLevels), kOddLevels, 4, PNG_COLOR_TYPE_PALETTE},
          {"levels that do not fit: gray 8", 1, FourBits(kOddLevels), noise, 8, PNG_COLOR_TYPE_GRAY},
          {"rgb 8", 3, {}, noise, 8, PNG_COLOR_TYPE_RGB},
          {"gray and alpha 8", 2, {}, noise, 8, PNG_COLOR_TYPE_GRAY_ALPHA},
          {"rgba 8", 4, {}, noise, 8, PNG_COLOR_TYPE_RGB_ALPHA}};
}

VImage Samples(const EnginePage& kind, int width, int height) {
  VImage image(width, height, 1, kind.channels);
  std::size_t k = 0;
  unsigned state = 7;
  cimg_forXYC(image, x, y, c) {
    state = state * 1103515245u + 12345u;
    k = (k + (state >> 16)) % kind.values.size();
    image(x, y, 0, c) = static_cast<unsigned char>(kind.values[k]);
  }
  return image;
}

BookPage PageOf(const EncodedPngPage& png, bool withLayout) {
  BookPage page;
  page.bytes.assign(png.bytes.begin(), png.bytes.end());
  page.width = png.layout.width;
  page.height = png.layout.height;
  if (withLayout) page.layout = png.layout;
  return page;
}

struct Header {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  std::vector<unsigned char> palette;
};

// From the chunks themselves: IHDR first, then PLTE where there is one.
Header ReadHeader(const std::vector<unsigned char>& bytes) {
  Header header;
  auto be32 = [&bytes](std::size_t at) {
    return png_uint_32{bytes[at]} << 24 | png_uint_32{bytes[at + 1]} << 16 |
           png_uint_32{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  header.width = be32(16);
  header.height = be32(20);
  header.bitDepth = bytes[24];
  header.colorType = bytes[25];
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const png_uint_32 length = be32(at);
    if (std::string(bytes.begin() + static_cast<long>(at + 4), bytes.begin() + static_cast<long>(at + 8)) == "PLTE") {
      header.palette.assign(bytes.begin() + static_cast<long>(at + 8),
                            bytes.begin() + static_cast<long>(at + 8 + length));
    }
    at += 12 + length;
  }
  return header;
}

TEST(PdfPageLayout, TheWritersLayoutIsThePngsOwnAndGivesTheSameImage) {
  for (const EnginePage& kind : EnginePages()) {
    SCOPED_TRACE(kind.name);
    const EncodedPngPage png = EncodePngPageWithLayout(Samples(kind, 301, 220), kind.format);
    const Header header = ReadHeader(png.bytes);
    EXPECT_EQ(png.layout.width, static_cast<int>(header.width));
    EXPECT_EQ(png.layout.height, static_cast<int>(header.height));
    EXPECT_EQ(png.layout.bitDepth, header.bitDepth);
    EXPECT_EQ(header.bitDepth, kind.bitDepth);
    EXPECT_EQ(header.colorType, kind.colorType);
    EXPECT_EQ(png.layout.palette, header.palette);
    // Noise does not compress into one IDAT chunk: the data comes in pieces.
    EXPECT_GT(png.layout.imageData.size(), 1u);

    const PdfPageImage told = PdfImageOfPage(PageOf(png, true), "told");
    const PdfPageImage read = PdfImageOfPng(PageOf(png, false).bytes, "read");
    EXPECT_EQ(told.width, read.width);
    EXPECT_EQ(told.height, read.height);
    EXPECT_EQ(told.bitsPerComponent, read.bitsPerComponent);
    EXPECT_EQ(told.colors, read.colors);
    EXPECT_EQ(told.palette, read.palette);
    EXPECT_EQ(told.grayPalette, read.grayPalette);
    EXPECT_EQ(told.predicted, read.predicted);
    EXPECT_TRUE(told.data == read.data);
    EXPECT_TRUE(told.alpha == read.alpha);
    EXPECT_FALSE(told.data.empty());
  }
}

// A whole book, from the same pages with and without their layouts: the
// same file.
TEST(PdfPageLayout, ABookOfToldPagesIsTheBookOfReadOnes) {
  TempFolder folder;
  std::vector<BookPage> told;
  std::vector<BookPage> read;
  for (const EnginePage& kind : EnginePages()) {
    const EncodedPngPage png = EncodePngPageWithLayout(Samples(kind, 90, 120), kind.format);
    told.push_back(PageOf(png, true));
    read.push_back(PageOf(png, false));
  }
  BookInfo info;
  info.title = "Layouts";
  WriteBook(BookFormat::kPdf, folder / "told.pdf", info, told);
  WriteBook(BookFormat::kPdf, folder / "read.pdf", info, read);
  const std::string toldBytes = FileBytes(folder / "told.pdf");
  EXPECT_GT(toldBytes.size(), 1000u);
  EXPECT_TRUE(toldBytes == FileBytes(folder / "read.pdf"));
}

// A layout that does not fit the bytes it is given with is no page.
TEST(PdfPageLayout, ALayoutBeyondItsBytesFailsThePage) {
  const EnginePage kind = EnginePages().front();
  BookPage page = PageOf(EncodePngPageWithLayout(Samples(kind, 30, 40), kind.format), true);
  page.bytes.resize(page.bytes.size() / 2);
  EXPECT_THROW(PdfImageOfPage(page, "cut"), std::runtime_error);
}

}  // namespace
