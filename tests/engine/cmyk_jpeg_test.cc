// CMYK and YCCK JPEGs, as Photoshop and ImageMagick write them, decode to
// the colours ImageMagick shows for them; none comes out blank.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "encoded_pages.h"
#include "engine/convert_image.h"
#include "engine/page_error.h"
#include "engine/page_reader.h"
#include "engine_test_support.h"
#include "tests/support/test_requirements.h"
#include "tests/support/page_files.h"

namespace {

using namespace encoded_pages;

constexpr const char* kImageMagick = "/usr/bin/convert";

// ImageMagick is the independent decoder here; a machine that should have
// it (CI) fails without it rather than passing on nothing.
bool HaveImageMagick() {
  if (::access(kImageMagick, X_OK) == 0) return true;
  if (std::getenv("CI")) ADD_FAILURE() << kImageMagick << " is missing (Debian package imagemagick)";
  return false;
}

void RunImageMagick(const std::string& arguments) {
  const std::string command = std::string(kImageMagick) + " " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The page as ImageMagick shows it: RGB, with no colour profile applied.
VImage ImageMagickRgb(const std::string& path, const TempFolder& folder) {
  const std::string png = folder / "imagemagick.png";
  std::remove(png.c_str());
  RunImageMagick("'" + path + "' -colorspace sRGB -depth 8 -type TrueColor PNG24:'" + png + "'");
  return LoadOutput(png);
}

int LargestDifference(const VImage& a, const VImage& b) {
  int largest = 0;
  cimg_forXYC(a, x, y, c) largest = std::max(largest, std::abs(int{a(x, y, 0, c)} - int{b(x, y, 0, c)}));
  return largest;
}

// Four inks, each a gradient of its own, so that every ink and every
// amount shows in the result.
std::vector<std::uint8_t> InkGradients(int width, int height) {
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      samples.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
      samples.push_back(static_cast<std::uint8_t>(y * 255 / (height - 1)));
      samples.push_back(static_cast<std::uint8_t>((x + y) * 255 / (width + height - 2)));
      samples.push_back(static_cast<std::uint8_t>(y < height / 2 ? 255 - x * 4 : 255));
    }
  }
  return samples;
}

// Made by ImageMagick from an RGB drawing: ink on white paper.
std::string ImageMagickCmykPage(const TempFolder& folder, const std::string& name) {
  const std::string rgb = folder / (name + ".png");
  VImage drawing(96, 64, 1, 3, 255);
  cimg_forXY(drawing, x, y) {
    if ((x / 8 + y / 8) % 2 == 0) {
      drawing(x, y, 0, 0) = static_cast<unsigned char>(x * 2);
      drawing(x, y, 0, 1) = static_cast<unsigned char>(y * 3);
      drawing(x, y, 0, 2) = 40;
    }
  }
  drawing.save_png(rgb.c_str());
  const std::string jpeg = folder / (name + ".jpg");
  RunImageMagick("'" + rgb + "' -colorspace CMYK '" + jpeg + "'");
  return jpeg;
}

TEST(CmykJpeg, DecodesAsImageMagickShowsIt) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TempFolder folder;
  std::vector<std::string> files = {ImageMagickCmykPage(folder, "imagemagick")};
  // Adobe's inverted samples, stored as CMYK (every component at full
  // resolution) and as YCCK (libjpeg halves its chroma).
  for (const J_COLOR_SPACE stored : {JCS_CMYK, JCS_YCCK}) {
    const std::string name = folder / (stored == JCS_CMYK ? "libjpeg-cmyk.jpg" : "libjpeg-ycck.jpg");
    WriteFile(name, FourComponentJpegBytes(InkGradients(64, 48), 64, 48, stored, true));
    files.push_back(name);
  }
  int corpus_files = 0;
  const std::string corpus = test_support::RequireCorpus("jpeg");
  if (!corpus.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("cmyk", 0) == 0 || file.rfind("ycck", 0) == 0) {
        files.push_back(entry.path().string());
        ++corpus_files;
      }
    }
    EXPECT_GE(corpus_files, 2) << "the corpus's CMYK and YCCK files";
  }

  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const VImage page = ReadPage(file);
    const VImage expected = ImageMagickRgb(file, folder);
    ASSERT_EQ(page.spectrum(), 3);
    ASSERT_EQ(page.width(), expected.width());
    ASSERT_EQ(page.height(), expected.height());
    EXPECT_LE(LargestDifference(page, expected), 2);
    EXPECT_LT(page.min(), 128) << "the ink is there";
  }
}

// libjpeg writes CMYK with Adobe's segment by default; a file without one
// holds plain ink amounts (255 is full ink), the Adobe files their
// inverse. Full black ink is black and no ink is white either way.
TEST(CmykJpeg, TakesTheSamplesAsInvertedOnlyUnderAdobesMarker) {
  struct Case {
    const char* name;
    bool adobe;
    std::uint8_t black_ink, no_ink;
  };
  const std::vector<Case> cases = {{"adobe", true, 0, 255}, {"plain", false, 255, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 32; ++x) {
        const bool ink = x < 16;
        samples.insert(samples.end(), {c.no_ink, c.no_ink, c.no_ink, ink ? c.black_ink : c.no_ink});
      }
    }
    const Bytes jpeg = FourComponentJpegBytes(samples, 32, 16, JCS_CMYK, c.adobe);
    const VImage page = DecodePageBytes("page.jpg", Data(jpeg), jpeg.size()).image;
    ASSERT_EQ(page.spectrum(), 3);
    EXPECT_LE(page.get_crop(0, 0, 0, 0, 7, 15, 0, 2).max(), 3) << "black where the ink is";
    EXPECT_GE(page.get_crop(24, 0, 0, 0, 31, 15, 0, 2).min(), 252) << "white paper";
  }
}

// The whole conversion of a CMYK page gives the page that its colours,
// written as an RGB file, give: not a blank one.
TEST(CmykJpeg, ConvertsLikeTheSameColoursInRgb) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TempFolder folder;
  const std::string cmyk = ImageMagickCmykPage(folder, "page");
  const std::string rgb = folder / "as-rgb.png";
  ImageMagickRgb(cmyk, folder).save_png(rgb.c_str());
  PageSettings settings = DefaultSettings();
  settings.deviceWidth = 60;
  settings.deviceHeight = 80;
  const VImage palette = BuildPalette(settings.targetPixels);
  ConvertImage(settings, palette, cmyk, folder / "from-cmyk.png");
  ConvertImage(settings, palette, rgb, folder / "from-rgb.png");
  const VImage from_cmyk = LoadOutput(folder / "from-cmyk.png");
  const VImage from_rgb = LoadOutput(folder / "from-rgb.png");
  ASSERT_EQ(from_cmyk.width(), from_rgb.width());
  ASSERT_EQ(from_cmyk.height(), from_rgb.height());
  EXPECT_LT(from_cmyk.min(), 64) << "a blank page";
  // One palette step, where a sample lies on the border between two.
  EXPECT_LE(LargestDifference(from_cmyk, from_rgb), 17);
}

// Components that are neither gray, RGB nor CMYK fail with a reason.
TEST(CmykJpeg, AJpegOfUnknownComponentsFailsWithAReason) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 2;
  info.in_color_space = JCS_UNKNOWN;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, JCS_UNKNOWN);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(16, 100);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  const Bytes jpeg(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  try {
    DecodePageBytes("two.jpg", Data(jpeg), jpeg.size());
    ADD_FAILURE() << "decoded";
  } catch (const PageError& error) {
    EXPECT_EQ(std::string(error.what()), "two.jpg: unsupported JPEG with 2 components");
  }
}

}  // namespace
