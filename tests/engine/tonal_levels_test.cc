#include "engine/tonal_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/convert_image.h"
#include "engine/gamma.h"
#include "engine/tone_table.h"
#include "engine_test_support.h"

namespace {

// Adds deterministic noise of up to +-spread to every sample, as a scanner does.
void AddNoise(VImage& page, int spread, unsigned seed) {
  unsigned state = seed * 2654435761u + 1;
  for (unsigned char& sample : page) {
    state = state * 1664525u + 1013904223u;
    const int offset = static_cast<int>((state >> 16) % (2 * spread + 1)) - spread;
    sample = static_cast<unsigned char>(std::clamp(sample + offset, 0, 255));
  }
}

// A yellowed newsprint page: paper 200, ink 40 (a frame and text blocks),
// a mid-gray screentone area at 120, light noise and a few specks of pure
// black and pure white that must not decide anything.
VImage YellowedPage() {
  VImage page(400, 600, 1, 1, 200);
  const unsigned char ink = 40, art = 120;
  page.draw_rectangle(40, 40, 359, 559, &ink);
  page.draw_rectangle(50, 50, 349, 549, std::vector<unsigned char>{200}.data());
  page.draw_rectangle(80, 300, 300, 450, &art);
  for (int y = 80; y < 280; y += 20) page.draw_rectangle(80, y, 250, y + 6, &ink);
  AddNoise(page, 3, 7);
  for (int k = 0; k < 40; ++k) page(10 + k * 9, 15) = k % 2 ? 0 : 255;
  return page;
}

PageSettings LevelsOn() {
  PageSettings settings = DefaultSettings();
  settings.levels = LevelsMode::kAuto;
  settings.removeBlanks = 0;
  return settings;
}

// The share of the output pixels whose source value lay in [low, high] that
// came out as `level`. The page is not scaled (device = page size), so
// pixels correspond one to one.
double ShareAt(const VImage& source, const VImage& output, int low, int high, int level) {
  long in_class = 0, at_level = 0;
  cimg_forXY(source, x, y) {
    if (source(x, y) < low || source(x, y) > high) continue;
    ++in_class;
    at_level += output(x, y) == level;
  }
  return in_class ? static_cast<double>(at_level) / in_class : 0;
}

VImage ConvertUnscaled(PageSettings settings, const VImage& page) {
  settings.deviceWidth = page.width();
  settings.deviceHeight = page.height();
  settings.rotateLandscapeImages = false;
  return ConvertPageImage(settings, BuildPalette(settings.targetPixels), page, "page.png").front();
}

TEST(AutoLevels, YellowedPaperBecomesWhiteAndInkBlackWhileArtStaysGray) {
  const VImage page = YellowedPage();
  const VImage output = ConvertUnscaled(LevelsOn(), page);
  EXPECT_GT(ShareAt(page, output, 195, 205, 255), 0.99) << "paper";
  EXPECT_GT(ShareAt(page, output, 35, 45, 0), 0.99) << "ink";
  // The art stays in the middle of the range, dithered over mid levels.
  long art = 0, art_gray = 0;
  for (int y = 320; y < 430; ++y) {
    for (int x = 100; x < 280; ++x) {
      ++art;
      art_gray += output(x, y) > 60 && output(x, y) < 200;
    }
  }
  EXPECT_GT(static_cast<double>(art_gray) / art, 0.95);

  // The default keeps the page's own paper: gray on e-ink.
  PageSettings defaults = DefaultSettings();
  defaults.removeBlanks = 0;
  const VImage plain = ConvertUnscaled(defaults, page);
  EXPECT_LT(ShareAt(page, plain, 195, 205, 255), 0.01);
}

TEST(AutoLevels, AColourPagesGrayReachesBlackAndWhite) {
  // Cream paper, a black frame, red and blue areas: a colour page by its samples.
  VImage page(300, 400, 1, 3);
  page.get_shared_channel(0).fill(250);
  page.get_shared_channel(1).fill(240);
  page.get_shared_channel(2).fill(200);
  page.draw_rectangle(20, 20, 279, 379, std::vector<unsigned char>{0, 0, 0}.data());
  page.draw_rectangle(25, 25, 274, 374, std::vector<unsigned char>{250, 240, 200}.data());
  page.draw_rectangle(40, 40, 260, 150, std::vector<unsigned char>{200, 40, 40}.data());
  page.draw_rectangle(40, 250, 260, 360, std::vector<unsigned char>{40, 90, 200}.data());
  for (const bool quantize : {false, true}) {
    PageSettings settings = LevelsOn();
    settings.keepOriginalColors = !quantize;
    const VImage output = ConvertUnscaled(settings, page);
    EXPECT_EQ(output.min(), 0) << quantize;
    EXPECT_EQ(output.max(), 255) << quantize;
  }
  // The default's colour luma never reaches either end.
  PageSettings defaults = DefaultSettings();
  defaults.removeBlanks = 0;
  const VImage plain = ConvertUnscaled(defaults, page);
  EXPECT_GT(plain.min(), 0);
  EXPECT_LT(plain.max(), 255);
}

// Pages with no paper-like peak keep every value.
TEST(AutoLevels, PagesWithoutPaperAreLeftAsTheyAre) {
  struct Case {
    std::string what;
    VImage page;
  };
  VImage fog(256, 200);
  cimg_forXY(fog, x, y) fog(x, y) = static_cast<unsigned char>(100 + x / 2);
  VImage dark_cover(200, 200, 1, 1, 60);
  dark_cover.draw_rectangle(50, 50, 150, 150, std::vector<unsigned char>{140}.data());
  std::vector<Case> cases;
  cases.push_back({"uniform mid gray", VImage(200, 300, 1, 1, 128)});
  cases.push_back({"uniform light gray below the paper floor", VImage(200, 300, 1, 1, 150)});
  cases.push_back({"fog: a smooth ramp", fog});
  cases.push_back({"dark cover", dark_cover});
  for (const Case& c : cases) {
    EXPECT_FALSE(FindLevelPoints(HistogramOf(c.page))) << c.what;
    PageSettings settings = LevelsOn();
    settings.keepOriginalColors = true;
    EXPECT_EQ(ConvertUnscaled(settings, c.page), c.page) << c.what;
  }
}

TEST(AutoLevels, TheStretchIsBoundedToAFactorThree) {
  // Paper 170, "ink" at 100: stretching both to the ends would spread the
  // values between by 3.6.
  VImage page(200, 200, 1, 1, 170);
  page.draw_rectangle(20, 20, 180, 60, std::vector<unsigned char>{100}.data());
  const auto points = FindLevelPoints(HistogramOf(page));
  ASSERT_TRUE(points);
  EXPECT_EQ(points->white, 170);
  EXPECT_EQ(points->white - points->black, 85);
  const ToneTable table = LevelsToneTable(*points);
  for (int v = 1; v < 256; ++v) EXPECT_LE(table[v] - table[v - 1], 4) << v;
}

// Ink is the darkest cluster wherever it lies, and only it goes black.
TEST(AutoLevels, InkIsTheDarkestClusterAndDarkArtAboveItStaysGray) {
  struct Case {
    std::string what;
    int paper, ink, ink_spread, art;
  };
  const Case cases[] = {
      // Old newsprint: black printed at 95, spread wide by the scan; a red
      // area at 140.
      {"faded ink", 205, 95, 8, 140},
      // A dark screentone at 60 that outnumbers the line art at 25.
      {"dark screentone", 235, 25, 3, 60},
  };
  for (const Case& c : cases) {
    VImage page(400, 600, 1, 1, static_cast<unsigned char>(c.paper));
    const unsigned char ink = static_cast<unsigned char>(c.ink);
    const unsigned char art = static_cast<unsigned char>(c.art);
    page.draw_rectangle(40, 40, 359, 559, &ink);
    page.draw_rectangle(48, 48, 351, 551, std::vector<unsigned char>{static_cast<unsigned char>(c.paper)}.data());
    page.draw_rectangle(60, 300, 340, 540, &art);  // a fifth of the page, far more than the ink
    for (int y = 70; y < 280; y += 18) page.draw_rectangle(70, y, 320, y + 5, &ink);
    // The scan spreads the ink wide; paper and art get light noise.
    VImage spread = page;
    AddNoise(spread, c.ink_spread, 11);
    AddNoise(page, 2, 5);
    cimg_forXY(page, x, y) {
      if (std::abs(page(x, y) - c.ink) <= 2) page(x, y) = spread(x, y);
    }
    const VImage output = ConvertUnscaled(LevelsOn(), page);
    EXPECT_GT(ShareAt(page, output, c.ink - c.ink_spread, c.ink, 0), 0.97) << c.what << ": ink";
    EXPECT_GT(ShareAt(page, output, c.paper - 2, c.paper + 2, 255), 0.99) << c.what << ": paper";
    EXPECT_LT(ShareAt(page, output, c.art - 2, c.art + 2, 0), 0.01) << c.what << ": art";
  }
}

// Text scaled down to the screen is lighter than in the scan: its ink is
// judged on the page as shown, so the strokes still come out black.
TEST(AutoLevels, ThinStrokesScaledDownStillReachBlack) {
  VImage page(1200, 1600, 1, 1, 210);
  const unsigned char ink = 20;
  for (int y = 100; y < 1500; y += 12) {
    for (int x = 100; x < 1100; x += 9) page.draw_rectangle(x, y, x + 1, y + 7, &ink);  // strokes 2 px wide
  }
  // A third of the scan's size: each stroke covers two thirds of a pixel.
  PageSettings settings = LevelsOn();
  settings.deviceWidth = 400;
  settings.deviceHeight = 534;
  settings.keepOriginalColors = true;
  const VImage shown = ConvertPageImage(settings, BuildPalette(settings.targetPixels), page, "page.png").front();
  ASSERT_EQ(shown.width(), 400);
  // The darkest 2 % of the page as the screen shows it without levels.
  PageSettings plain = settings;
  plain.levels = LevelsMode::kOff;
  const VImage reference = ConvertPageImage(plain, BuildPalette(plain.targetPixels), page, "page.png").front();
  std::vector<unsigned char> sorted(reference.begin(), reference.end());
  std::sort(sorted.begin(), sorted.end());
  const int darkest = sorted[sorted.size() / 50];
  ASSERT_GT(darkest, 2 * ink) << "the strokes do blend when scaled";
  long strokes = 0, black = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    if (reference[i] > darkest) continue;
    ++strokes;
    black += shown[i] == 0;
  }
  EXPECT_GT(static_cast<double>(black) / strokes, 0.99);
}

TEST(LevelsToneTable, IsMonotoneAndPinsItsPoints) {
  const ToneTable table = LevelsToneTable({40, 200});
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[40], 0);
  EXPECT_EQ(table[200], 255);
  EXPECT_EQ(table[255], 255);
  EXPECT_EQ(table[120], 128);
  for (int v = 1; v < 256; ++v) EXPECT_GE(table[v], table[v - 1]) << v;
}

TEST(GammaToneTable, OneIsTheIdentityAndOthersMoveMidGraysTheirWay) {
  EXPECT_EQ(GammaToneTable(1.0), IdentityToneTable());
  struct Case {
    double gamma;
    bool lighter;
  };
  const Case cases[] = {{0.1, false}, {0.5, false}, {0.9, false}, {1.2, true}, {2.2, true}, {10, true}};
  for (const Case& c : cases) {
    const ToneTable table = GammaToneTable(c.gamma);
    EXPECT_EQ(table[0], 0) << c.gamma;
    EXPECT_EQ(table[255], 255) << c.gamma;
    EXPECT_EQ(table[128] > 128, c.lighter) << c.gamma;
    EXPECT_EQ(table[128] < 128, !c.lighter) << c.gamma;
    for (int v = 1; v < 256; ++v) EXPECT_GE(table[v], table[v - 1]) << c.gamma << " at " << v;
  }
}

TEST(Gamma, IsAppliedBeforeTheGrayLevelsAreChosen) {
  // A page of 136 (one of the 16 levels): gamma 2.2 lightens it, 0.5 darkens it.
  const VImage page(60, 80, 1, 1, 136);
  for (const double gamma : {0.5, 1.0, 2.2}) {
    PageSettings settings = DefaultSettings();
    settings.gamma = gamma;
    settings.removeBlanks = 0;
    const double mean = ConvertUnscaled(settings, page).mean();
    const double expected = GammaToneTable(gamma)[136];
    EXPECT_NEAR(mean, expected, 2.0) << gamma;
  }
}

}  // namespace
