#include "engine/convert_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "tests/support/page_files.h"

namespace {

struct SizeCase {
  int width, height;
  bool landscape_output, rotate;
  int expected_width, expected_height;
};

class ConvertImageSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ConvertImageSize, TruncatesTheScaledSize) {
  const SizeCase& c = GetParam();
  TempFolder folder;
  UniformPage(c.width, c.height, 1, 0).save_png((folder / "in.png").c_str());
  PageSettings settings = DefaultSettings();
  settings.landscapeOutput = c.landscape_output;
  settings.rotateLandscapeImages = c.rotate;
  ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png", folder / "out.png");
  const VImage out = LoadOutput(folder / "out.png");
  EXPECT_EQ(out.width(), c.expected_width);
  EXPECT_EQ(out.height(), c.expected_height);
  EXPECT_EQ(out.spectrum(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedSizes, ConvertImageSize,
    ::testing::Values(SizeCase{1200, 1600, false, true, 600, 800},
                      SizeCase{1000, 1500, false, true, 533, 800},
                      SizeCase{2000, 1000, false, false, 600, 300},
                      SizeCase{601, 800, false, true, 600, 798},
                      SizeCase{1200, 1600, true, true, 800, 1066},
                      // 1124 * (600 / 1124) is a hair below 600 in doubles.
                      SizeCase{1124, 1400, false, true, 599, 747},
                      // A square page is not landscape; one pixel wider is.
                      SizeCase{900, 900, false, true, 600, 600},
                      SizeCase{901, 900, false, true, 600, 600},
                      SizeCase{901, 900, false, false, 600, 599},
                      // Small pages are enlarged.
                      SizeCase{30, 40, false, true, 600, 800}));

TEST(ConvertImage, RotationIsDecidedOnThePageAsLoaded) {
  TempFolder folder;
  PageSettings settings = DefaultSettings();
  const VImage palette = BuildPalette(settings.targetPixels);

  // Landscape as loaded (400 x 300) but blank removal leaves a tall block:
  // still rotated, so the tall 40 x 200 block lies on its side.
  VImage wide(400, 300, 1, 1, 255);
  wide.draw_rectangle(10, 10, 49, 209, "\0", 1.0f);
  wide.save_png((folder / "wide.png").c_str());
  ConvertImage(settings, palette, folder / "wide.png", folder / "wide-out.png");
  const VImage wide_out = LoadOutput(folder / "wide-out.png");
  EXPECT_GT(wide_out.width(), wide_out.height());

  // Portrait as loaded, but what is left is wide: not rotated.
  VImage tall(300, 400, 1, 1, 255);
  tall.draw_rectangle(10, 10, 209, 49, "\0", 1.0f);
  tall.save_png((folder / "tall.png").c_str());
  ConvertImage(settings, palette, folder / "tall.png", folder / "tall-out.png");
  const VImage tall_out = LoadOutput(folder / "tall-out.png");
  EXPECT_GT(tall_out.width(), tall_out.height());
}

TEST(ConvertImage, RotatesCounterClockwise) {
  TempFolder folder;
  // 800 x 600 black page with a white top-right corner block: after a
  // quarter turn counter-clockwise that corner is the top-left one.
  VImage page(800, 600, 1, 1, 0);
  page.draw_rectangle(700, 0, 799, 99, "\377", 1.0f);
  page.save_png((folder / "in.png").c_str());
  PageSettings settings = DefaultSettings();
  settings.removeBlanks = 0;
  settings.dither = false;
  ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png", folder / "out.png");
  const VImage out = LoadOutput(folder / "out.png");
  ASSERT_EQ(out.width(), 600);
  ASSERT_EQ(out.height(), 800);
  EXPECT_EQ(out(5, 5), 255);
  EXPECT_EQ(out(594, 5), 0);
  EXPECT_EQ(out(5, 794), 0);
}

TEST(ConvertImage, WhiteOfAColourPageIsLuma235AndLevel238) {
  TempFolder folder;
  // Mostly red, with a white band at the top: a colour page.
  VImage page(600, 800, 1, 3, 0);
  page.get_shared_channel(0).fill(255);
  page.draw_rectangle(0, 0, 599, 199, "\377\377\377", 1.0f);
  page.save_png((folder / "in.png").c_str());

  PageSettings settings = DefaultSettings();
  settings.removeBlanks = 0;
  settings.dither = false;
  ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png", folder / "levels.png");
  EXPECT_EQ(LoadOutput(folder / "levels.png")(300, 100), 238);

  settings.keepOriginalColors = true;
  ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png", folder / "luma.png");
  const VImage luma = LoadOutput(folder / "luma.png");
  EXPECT_EQ(luma(300, 100), 235);
  EXPECT_EQ(luma(300, 700), 16 + (66 * 255 + 128) / 256);
}

TEST(ConvertImage, DefaultOutputHoldsOnlyTheSixteenLevels) {
  TempFolder folder;
  NoisePage(500, 700, 3, 7).save_png((folder / "in.png").c_str());
  PageSettings settings = DefaultSettings();
  ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png", folder / "out.png");
  const VImage out = LoadOutput(folder / "out.png");
  ASSERT_EQ(out.spectrum(), 1);
  for (const unsigned char sample : out) ASSERT_EQ(sample % 17, 0) << int(sample);
}

struct ChannelCase {
  int input_channels;
  bool keep_original, keep_color;
  int expected_channels;
};

TEST(ConvertImage, OutputChannelsFollowTheColourSettings) {
  const std::vector<ChannelCase> cases = {
      {1, false, false, 1}, {3, false, false, 1}, {4, false, false, 1}, {2, false, false, 1},
      {3, true, false, 1},  {1, true, false, 1},  {3, false, true, 3},  {3, true, true, 3},
      {1, false, true, 1},  {2, false, true, 2},  {4, false, true, 4},
  };
  TempFolder folder;
  for (const ChannelCase& c : cases) {
    NoisePage(120, 160, c.input_channels, 3).save_png((folder / "in.png").c_str());
    PageSettings settings = DefaultSettings();
    settings.keepOriginalColors = c.keep_original;
    settings.keepColorPictures = c.keep_color;
    ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png", folder / "out.png");
    EXPECT_EQ(LoadOutput(folder / "out.png").spectrum(), c.expected_channels)
        << c.input_channels << " channels, keepOriginalColors " << c.keep_original
        << ", keepColorPictures " << c.keep_color;
  }
}

TEST(ConvertImage, KeepColorPicturesKeepsBlankLines) {
  TempFolder folder;
  VImage page(600, 800, 1, 1, 255);
  page.draw_rectangle(100, 100, 199, 199, "\0", 1.0f);
  page.save_png((folder / "in.png").c_str());
  PageSettings settings = DefaultSettings();
  settings.keepColorPictures = true;
  ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png", folder / "out.png");
  const VImage out = LoadOutput(folder / "out.png");
  EXPECT_EQ(out.width(), 600);
  EXPECT_EQ(out(0, 0), 255);
  EXPECT_EQ(out(150, 150), 0);
}

TEST(ConvertImage, SixteenBitPagesKeepTheirHighByte) {
  TempFolder folder;
  cimg_library::CImg<unsigned short> deep(64, 80, 1, 1);
  cimg_forXY(deep, x, y) deep(x, y) = static_cast<unsigned short>((x * 1024) | 0x00FF);
  deep.save_png((folder / "deep.png").c_str(), 2);
  PageSettings settings = DefaultSettings();
  settings.keepColorPictures = true;
  settings.deviceWidth = 64;
  settings.deviceHeight = 80;
  ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "deep.png", folder / "out.png");
  const VImage out = LoadOutput(folder / "out.png");
  ASSERT_EQ(out.spectrum(), 1);
  for (int x = 0; x < 64; ++x) EXPECT_EQ(out(x, 10), (x * 1024) >> 8) << x;
}

struct FailureCase {
  const char* what;
  int width, height;
  void (*adjust)(PageSettings&);
};

TEST(ConvertImage, FailuresThrowAndWriteNothing) {
  const std::vector<FailureCase> cases = {
      {"a strip that scales to zero rows", 2000, 1, [](PageSettings&) {}},
      {"device width 0", 100, 100, [](PageSettings& s) { s.deviceWidth = 0; }},
      {"negative device height", 100, 100, [](PageSettings& s) { s.deviceHeight = -5; }},
      {"interpolation 0", 100, 100, [](PageSettings& s) { s.imageInterpolation = 0; }},
      {"interpolation -1", 100, 100, [](PageSettings& s) { s.imageInterpolation = -1; }},
      {"interpolation 7", 600, 800, [](PageSettings& s) { s.imageInterpolation = 7; }},
      {"gamma 0", 100, 100, [](PageSettings& s) { s.gamma = 0; }},
      {"gamma not a number", 100, 100, [](PageSettings& s) { s.gamma = std::nan(""); }},
      {"more than a PNG can hold", 100, 100, [](PageSettings& s) {
         s.deviceWidth = 2000000;
         s.deviceHeight = 2000000;
       }},
  };
  TempFolder folder;
  for (const FailureCase& c : cases) {
    UniformPage(c.width, c.height, 1, 0).save_png((folder / "in.png").c_str());
    PageSettings settings = DefaultSettings();
    c.adjust(settings);
    try {
      ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png", folder / "out.png");
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(folder / "in.png"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(FileExists(folder / "out.png")) << c.what;
  }
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ConvertImage, AFailedSaveLeavesNoPartialFile) {
  TempFolder folder;
  UniformPage(60, 80, 1, 0).save_png((folder / "in.png").c_str());
  // The page is encoded completely, then cannot take the name: a folder
  // holds it. Nothing of the attempt may stay behind.
  std::filesystem::create_directory(folder / "out.png");
  PageSettings settings = DefaultSettings();
  EXPECT_THROW(ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png",
                            folder / "out.png"),
               std::exception);
  // A file where a folder should be: the file cannot even be created.
  std::ofstream(folder / "blocker") << "x";
  EXPECT_THROW(ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png",
                            folder / "blocker/out.png"),
               std::exception);
  EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{"blocker", "in.png", "out.png"}));
}

TEST(ConvertImage, ReplacesAnExistingOutputFile) {
  TempFolder folder;
  UniformPage(60, 80, 1, 0).save_png((folder / "in.png").c_str());
  PageSettings settings = DefaultSettings();
  ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png", folder / "out.png");
  UniformPage(80, 60, 1, 0).save_png((folder / "in.png").c_str());
  settings.rotateLandscapeImages = false;
  ConvertImage(settings, BuildPalette(settings.targetPixels), folder / "in.png", folder / "out.png");
  EXPECT_EQ(LoadOutput(folder / "out.png").width(), 600);
  EXPECT_EQ(LoadOutput(folder / "out.png").height(), 450);
  EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{"in.png", "out.png"}));
}

TEST(BuildPalette, KeepsTheLevelsInOrderNarrowedToBytes) {
  const VImage palette = BuildPalette({0, 17, 17, 300});
  ASSERT_EQ(palette.width(), 4);
  ASSERT_EQ(palette.spectrum(), 1);
  EXPECT_EQ(palette(1), 17);
  EXPECT_EQ(palette(2), 17);
  EXPECT_EQ(palette(3), 300 & 0xFF);
}

// A spread whose left half is ink all over and whose right half holds one
// narrow mark: blank removal leaves the left half wide and the right one
// narrow, so the order of the halves shows in the output widths.
TEST(ConvertPageImage, SplitsSpreadsIntoHalvesInReadingOrder) {
  VImage spread(400, 300, 1, 1, 230);
  spread.draw_rectangle(0, 0, 199, 299, std::vector<unsigned char>{20}.data());
  spread.draw_rectangle(300, 100, 320, 200, std::vector<unsigned char>{0}.data());  // ink
  const VImage palette = BuildPalette(PageSettings().targetPixels);
  struct Case {
    SpreadHandling spreads;
    bool rightToLeft;
    bool leftFirst;
    std::size_t pages;
  };
  const Case cases[] = {
      {SpreadHandling::kSplit, false, true, 2},
      {SpreadHandling::kSplit, true, false, 2},
      {SpreadHandling::kBoth, true, false, 3},
  };
  for (const Case& c : cases) {
    PageSettings settings;
    settings.spreads = c.spreads;
    settings.rightToLeft = c.rightToLeft;
    const std::vector<VImage> pages = ConvertPageImage(settings, palette, spread, "spread.png");
    ASSERT_EQ(pages.size(), c.pages) << static_cast<int>(c.spreads);
    EXPECT_EQ(pages[0].width() > pages[1].width(), c.leftFirst) << static_cast<int>(c.spreads);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(pages[i].height(), 800) << "each half is a portrait page, not turned";
    }
    if (pages.size() == 3) {
      // The whole spread, blank columns out, turned upright: it fills the
      // screen's width, and its height is the spread's width, shrunk.
      EXPECT_EQ(pages[2].width(), 600);
      EXPECT_LT(pages[2].height(), 800);
    }
  }
  PageSettings rotate;
  const std::vector<VImage> whole = ConvertPageImage(rotate, palette, spread, "spread.png");
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].width(), 600);
}

}  // namespace
