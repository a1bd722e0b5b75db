// The decoders beyond PNG and JPEG (WebP, GIF, BMP, TIFF), through the page
// reader's memory entry point: samples, channel layouts, first frames and
// pages, broken and forged files.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "encoded_pages.h"
#include "engine/page_error.h"
#include "engine/page_reader.h"
#include "engine_test_support.h"

namespace {

using namespace encoded_pages;

DecodedPage Decode(const std::string& name, const Bytes& bytes) {
  return DecodePageBytes(name, Data(bytes), bytes.size());
}

std::vector<GifColorType> GrayRamp() {
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(i)};
  }
  return colours;
}

std::vector<GifColorType> ColourRamp() {
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                  static_cast<GifByteType>(i * 7)};
  }
  return colours;
}

GifFrame FrameOf(const VImage& indexes, bool interlaced = false) {
  GifFrame frame;
  frame.width = indexes.width();
  frame.height = indexes.height();
  frame.indexes.assign(indexes.begin(), indexes.end());
  frame.interlaced = interlaced;
  return frame;
}

// What a colour table turns an index page into: 3 channels.
VImage Coloured(const VImage& indexes, const std::vector<GifColorType>& colours) {
  VImage page(indexes.width(), indexes.height(), 1, 3);
  cimg_forXY(indexes, x, y) {
    const GifColorType& colour = colours[indexes(x, y)];
    page(x, y, 0, 0) = colour.Red;
    page(x, y, 0, 1) = colour.Green;
    page(x, y, 0, 2) = colour.Blue;
  }
  return page;
}

struct SampleCase {
  const char* name;
  std::function<Bytes(const TempFolder&)> make;
  std::function<VImage()> expected;
};

TEST(ImageReaders, NewFormatsDecodeToTheSamplesWritten) {
  const VImage rgb = NoisePage(37, 29, 3, 11);
  const VImage gray = NoisePage(37, 29, 1, 12);
  const VImage gray_alpha = NoisePage(23, 19, 2, 13);
  VImage rgba = NoisePage(31, 17, 4, 14);
  // Alpha only 0 or 255: where it is 0 the colour is free to change
  // (libtiff's RGBA is premultiplied), and in between the round trip
  // through premultiplied samples is not exact.
  cimg_forXY(rgba, x, y) rgba(x, y, 0, 3) = (x + y) % 3 ? 255 : 0;
  const VImage indexes = NoisePage(40, 33, 1, 15);
  auto opaque_colours_where_transparent_zeroed = [rgba]() {
    VImage page = rgba;
    cimg_forXY(page, x, y) if (page(x, y, 0, 3) == 0) cimg_forC(page, c) page(x, y, 0, c) = 0;
    return page;
  };

  const std::vector<SampleCase> cases = {
      {"colour.webp", [&](const TempFolder&) { return WebpBytes(rgb); }, [&] { return rgb; }},
      {"alpha.webp",
       [&](const TempFolder&) {
         VImage page = rgba;
         cimg_forXY(page, x, y) page(x, y, 0, 3) = 255 - (x % 5);  // no alpha 0: lossless keeps colour
         return WebpBytes(page);
       },
       [&] {
         VImage page = rgba;
         cimg_forXY(page, x, y) page(x, y, 0, 3) = 255 - (x % 5);
         return page;
       }},
      {"gray-palette.gif",
       [&](const TempFolder&) { return GifBytes(40, 33, GrayRamp(), {FrameOf(indexes)}); },
       [&] { return indexes; }},
      {"colour-palette.gif",
       [&](const TempFolder&) { return GifBytes(40, 33, ColourRamp(), {FrameOf(indexes)}); },
       [&] { return Coloured(indexes, ColourRamp()); }},
      {"interlaced.gif",
       [&](const TempFolder&) { return GifBytes(40, 33, GrayRamp(), {FrameOf(indexes, true)}); },
       [&] { return indexes; }},
      {"transparent.gif",
       [&](const TempFolder&) {
         GifFrame frame = FrameOf(indexes);
         frame.transparent = indexes(0, 0);
         return GifBytes(40, 33, GrayRamp(), {frame});
       },
       [&] {
         VImage page(40, 33, 1, 2);
         cimg_forXY(page, x, y) {
           const bool clear = indexes(x, y) == indexes(0, 0);
           page(x, y, 0, 0) = clear ? 0 : indexes(x, y);
           page(x, y, 0, 1) = clear ? 0 : 255;
         }
         return page;
       }},
      {"frame-inside-screen.gif",
       [&](const TempFolder&) {
         GifFrame frame = FrameOf(indexes);
         frame.left = 5;
         frame.top = 3;
         return GifBytes(50, 40, GrayRamp(), {frame});
       },
       [&] {
         VImage page(50, 40, 1, 2, 0);
         cimg_forXY(indexes, x, y) {
           page(x + 5, y + 3, 0, 0) = indexes(x, y);
           page(x + 5, y + 3, 0, 1) = 255;
         }
         return page;
       }},
      {"colour.bmp", [&](const TempFolder& f) { return BmpBytes(rgb, f); }, [&] { return rgb; }},
      {"alpha.bmp", [&](const TempFolder& f) { return BmpBytes(rgba, f); }, [&] { return rgba; }},
      {"gray.tif",
       [&](const TempFolder& f) { return TiffBytes({{gray, PHOTOMETRIC_MINISBLACK}}, f); },
       [&] { return gray; }},
      {"white-is-zero.tif",
       [&](const TempFolder& f) { return TiffBytes({{gray, PHOTOMETRIC_MINISWHITE}}, f); },
       [&] { return 255 - gray; }},
      {"gray-alpha.tif",
       [&](const TempFolder& f) {
         VImage page = gray_alpha;
         cimg_forXY(page, x, y) page(x, y, 0, 1) = 255;
         return TiffBytes({{page, PHOTOMETRIC_MINISBLACK}}, f);
       },
       [&] {
         VImage page = gray_alpha;
         cimg_forXY(page, x, y) page(x, y, 0, 1) = 255;
         return page;
       }},
      {"colour.tif", [&](const TempFolder& f) { return TiffBytes({{rgb}}, f); }, [&] { return rgb; }},
      {"uncompressed.tiff",
       [&](const TempFolder& f) { return TiffBytes({{rgb, PHOTOMETRIC_RGB, COMPRESSION_NONE}}, f); },
       [&] { return rgb; }},
      {"alpha.tif", [&](const TempFolder& f) { return TiffBytes({{rgba}}, f); },
       opaque_colours_where_transparent_zeroed},
  };
  TempFolder folder;
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.make(folder);
    ASSERT_FALSE(bytes.empty());
    const DecodedPage page = Decode(c.name, bytes);
    const VImage expected = c.expected();
    EXPECT_EQ(page.image.spectrum(), expected.spectrum());
    EXPECT_EQ(page.image, expected);
    EXPECT_TRUE(page.warnings.empty()) << page.warnings.front();
  }
}

TEST(ImageReaders, AnimationsAndMultiPageFilesGiveTheirFirstImage) {
  TempFolder folder;
  const VImage first = NoisePage(24, 18, 3, 21), second = NoisePage(24, 18, 3, 22);
  EXPECT_EQ(Decode("moving.webp", AnimatedWebpBytes({first, second})).image, first);

  const VImage first_indexes = NoisePage(24, 18, 1, 23), second_indexes = NoisePage(24, 18, 1, 24);
  const Bytes gif = GifBytes(24, 18, ColourRamp(), {FrameOf(first_indexes), FrameOf(second_indexes)});
  EXPECT_EQ(Decode("moving.gif", gif).image, Coloured(first_indexes, ColourRamp()));

  const Bytes pages = TiffBytes({{first}, {second}}, folder);
  EXPECT_EQ(Decode("pages.tif", pages).image, first);
}

// Each format cut short, damaged past its signature, or empty: refused with
// the name first, and never decoded by another format's reader.
TEST(ImageReaders, BrokenFilesAreRefusedWithTheirName) {
  TempFolder folder;
  const VImage page = NoisePage(64, 48, 3, 31);
  const struct {
    const char* extension;
    Bytes bytes;
    std::size_t signature;  // bytes kept before the damage
  } formats[] = {
      {".webp", WebpBytes(page), 16},
      {".gif", GifBytes(64, 48, GrayRamp(), {FrameOf(NoisePage(64, 48, 1, 32))}), 6},
      {".bmp", BmpBytes(page, folder), 2},
      {".tif", TiffBytes({{page}}, folder), 4},
  };
  for (const auto& format : formats) {
    const Bytes garbage = format.bytes.substr(0, format.signature) + Bytes(200, '\x5a');
    const Bytes cases[][2] = {{"cut-short", format.bytes.substr(0, format.bytes.size() / 2)},
                              {"garbage", garbage},
                              {"empty", ""}};
    for (const auto& c : cases) {
      const std::string name = folder / (c[0] + format.extension);
      SCOPED_TRACE(name);
      try {
        Decode(name, c[1]);
        ADD_FAILURE() << "decoded";
      } catch (const PageError& error) {
        EXPECT_EQ(std::string(error.what()).rfind(name + ": ", 0), 0u) << error.what();
      }
    }
  }
}

Bytes WithLittleEndian(Bytes bytes, std::size_t at, std::uint32_t value, int width) {
  Bytes field;
  PutLittleEndian(field, value, width);
  return bytes.replace(at, field.size(), field);
}

// Headers claiming more than the pixel limit are refused before anything
// of that size is allocated.
TEST(ImageReaders, HugeHeadersAreRefusedBeforeDecoding) {
  TempFolder folder;
  const VImage small = NoisePage(8, 8, 3, 41);
  // VP8L: after "RIFF", size, "WEBP", "VP8L", size and the 0x2f signature,
  // 14 bits of width - 1 and 14 of height - 1.
  const Bytes webp = WithLittleEndian(WebpBytes(small), 21, 0x0FFFFFFF, 4);
  const Bytes gif = WithLittleEndian(GifBytes(8, 8, GrayRamp(), {FrameOf(NoisePage(8, 8, 1, 42))}), 6,
                                     0xFFFFFFFF, 4);
  const Bytes bmp = WithLittleEndian(WithLittleEndian(BmpBytes(small, folder), 18, 60000, 4), 22, 60000, 4);
  TIFF* tiff = TIFFOpen((folder / "huge.tif").c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 60000u);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 60000u);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
  std::vector<std::uint8_t> row(60000, 0);
  TIFFWriteScanline(tiff, row.data(), 0, 0);
  TIFFClose(tiff);
  const Bytes tif = FileBytes(folder / "huge.tif");

  for (const auto& [name, bytes] : {std::pair<std::string, Bytes>{"huge.webp", webp}, {"huge.gif", gif},
                                     {"huge.bmp", bmp}, {"huge.tif", tif}}) {
    try {
      Decode(name, bytes);
      ADD_FAILURE() << name << " decoded";
    } catch (const PageError& error) {
      EXPECT_NE(std::string(error.what()).find("megapixels"), std::string::npos) << error.what();
    }
  }
}

// libtiff and giflib report through handlers the reader installs; nothing
// reaches the terminal, and libtiff's warnings reach the caller.
TEST(ImageReaders, LibrariesPrintNothing) {
  TempFolder folder;
  const Bytes tif = TiffBytes({{NoisePage(30, 20, 3, 51)}}, folder);
  // An unknown tag: libtiff warns and reads on.
  Bytes odd = tif;
  const std::size_t directory = static_cast<unsigned char>(odd[4]) | static_cast<unsigned char>(odd[5]) << 8 |
                                static_cast<unsigned char>(odd[6]) << 16;
  const std::size_t first_tag = directory + 2;
  // Its last entry (PlanarConfiguration, written as its default) gets a
  // private tag number libtiff does not know.
  const std::size_t entries = static_cast<unsigned char>(odd[directory]);
  const std::size_t last = first_tag + (entries - 1) * 12;
  odd[last] = static_cast<char>(0xF0);
  odd[last + 1] = static_cast<char>(0xFF);

  testing::internal::CaptureStderr();
  std::vector<std::string> warnings;
  try {
    warnings = Decode("odd.tif", odd).warnings;
  } catch (const PageError&) {
  }
  EXPECT_THROW(Decode("cut.tif", tif.substr(0, tif.size() / 2)), PageError);
  const Bytes gif = GifBytes(30, 20, GrayRamp(), {FrameOf(NoisePage(30, 20, 1, 52))});
  EXPECT_THROW(Decode("cut.gif", gif.substr(0, 40)), PageError);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.front().find("65520"), std::string::npos) << warnings.front();
}

}  // namespace
