#include "engine/quantize.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/convert_image.h"
#include "engine_test_support.h"

namespace {

const VImage kDefaultPalette = BuildPalette(PageSettings().targetPixels);

// CImg's own mapping, as 8-bit samples.
VImage LibraryIndex(const VImage& page, bool dither) {
  return VImage(page.get_index(kDefaultPalette, dither ? 1.0f : 0.0f, true));
}

// CImg dithers every row right but its last two (the last row is matched
// from stale values): two extra rows below, copies of the first so the
// value range stays the same, give it the rows it needs.
VImage LibraryIndexOnEveryRow(const VImage& page) {
  VImage extended(page.width(), page.height() + 2, 1, 1);
  extended.draw_image(0, 0, page).draw_image(0, page.height(), page.get_rows(0, 0));
  extended.draw_image(0, page.height() + 1, page.get_rows(0, 0));
  return LibraryIndex(extended, true).get_rows(0, page.height() - 1);
}

TEST(QuantizeToPalette, WithoutDitherMatchesTheLibrary) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const VImage page = NoisePage(37 * seed, 11 + seed, 1, seed);
    EXPECT_EQ(QuantizeToPalette(page, kDefaultPalette, false), LibraryIndex(page, false));
  }
  // Midpoints between levels go to the darker level.
  VImage ramp(256, 1, 1, 1);
  cimg_forX(ramp, x) ramp(x) = static_cast<unsigned char>(x);
  EXPECT_EQ(QuantizeToPalette(ramp, kDefaultPalette, false), LibraryIndex(ramp, false));
}

TEST(QuantizeToPalette, DitherMatchesTheLibraryOnEveryRow) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1, 1}, Size{5, 1}, Size{7, 2}, Size{9, 3}, Size{64, 17}, Size{333, 50}}) {
    const VImage page = NoisePage(size.width, size.height, 1, size.width + size.height);
    const VImage ours = QuantizeToPalette(page, kDefaultPalette, true);
    EXPECT_EQ(ours, LibraryIndexOnEveryRow(page)) << size.width << " x " << size.height;
    // Above the last two rows the library was right all along.
    if (size.height > 2) {
      EXPECT_EQ(ours.get_rows(0, size.height - 3),
                LibraryIndex(page, true).get_rows(0, size.height - 3));
    }
  }
}

TEST(QuantizeToPalette, TheLastRowIsDitheredFromItsOwnPixels) {
  // White rows above a black last row: the last row must come out black
  // (the library would match it from row H - 3, all white).
  VImage page(20, 6, 1, 1, 255);
  page.get_shared_row(5).fill(0);
  const VImage ours = QuantizeToPalette(page, kDefaultPalette, true);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(ours(x, 5), 0) << x;
}

TEST(QuantizeToPalette, UniformPageStaysOnItsNearestLevel) {
  // A page of one value uses the full 0..255 clamp range.
  const VImage page(30, 30, 1, 1, 119);
  const VImage ours = QuantizeToPalette(page, kDefaultPalette, true);
  EXPECT_EQ(ours, LibraryIndexOnEveryRow(page));
  EXPECT_EQ(ours(15, 15), 119);
}

TEST(QuantizeToPalette, UsesTheGivenLevelsInTheirOrder) {
  const VImage palette = BuildPalette({0, 128, 128, 255});
  const VImage page = NoisePage(80, 40, 1, 9);
  const VImage ours = QuantizeToPalette(page, palette, true);
  for (const unsigned char sample : ours) {
    ASSERT_TRUE(sample == 0 || sample == 128 || sample == 255) << int(sample);
  }
  VImage extended(80, 42, 1, 1);
  extended.draw_image(0, 0, page).draw_image(0, 40, page.get_rows(0, 1));
  EXPECT_EQ(ours, VImage(extended.get_index(palette, 1.0f, true)).get_rows(0, 39));
}

TEST(QuantizeToPalette, AnyPaletteMatchesTheLibrary) {
  // Unsorted, with duplicates, sparse and dense: which level wins, ties
  // between equally near levels included, must not depend on the table's
  // shape. Smooth ramps make the dithered values sweep every gap.
  const std::vector<std::vector<int>> palettes = {
      {255, 0},           {128},     {0, 0, 255, 255, 90}, {200, 10, 60, 61, 62, 199},
      {1, 254, 127, 128}, {0, 2, 4, 6, 8, 250}, {}};
  std::vector<int> every_level(256);
  for (int v = 0; v < 256; ++v) every_level[v] = 255 - v;
  unsigned seed = 30;
  for (std::vector<int> levels : palettes) {
    if (levels.empty()) levels = every_level;
    const VImage palette = BuildPalette(levels);
    VImage page = NoisePage(97, 23, 1, seed++);
    cimg_forXY(page, x, y) if (y % 2) page(x, y) = static_cast<unsigned char>((x * 255) / 96);
    VImage extended(page.width(), page.height() + 2, 1, 1);
    extended.draw_image(0, 0, page).draw_image(0, page.height(), page.get_rows(0, 1));
    const VImage expected = VImage(extended.get_index(palette, 1.0f, true)).get_rows(0, page.height() - 1);
    EXPECT_EQ(QuantizeToPalette(page, palette, true), expected) << levels.size() << " levels";
    EXPECT_EQ(QuantizeToPalette(page, palette, false), VImage(page.get_index(palette, 0.0f, true)))
        << levels.size() << " levels";
  }
}

TEST(QuantizeToPalette, RejectsAnEmptyPalette) {
  EXPECT_THROW(QuantizeToPalette(VImage(4, 4, 1, 1, 0), VImage(), true), std::invalid_argument);
}

}  // namespace
