#include "engine/page_color.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine_test_support.h"

namespace {

// A gray page with colour painted at the sampled positions listed.
VImage GrayPageColouredAt(int width, int height, const std::vector<int>& positions) {
  VImage page(width, height, 1, 3, 128);
  for (const int position : positions) page.data(0, 0, 0, 0)[position] = 200;
  return page;
}

TEST(IsColorPage, CountsOnlyEveryNinHundredNinetySeventhPixel) {
  // 100 x 100: positions 0, 997, ..., 9970, eleven samples.
  struct Case {
    const char* what;
    std::vector<int> coloured;
    bool colour;
  };
  const std::vector<Case> cases = {
      {"no colour", {}, false},
      {"colour between the samples", {1, 2, 996, 998, 9999}, false},
      {"five of eleven", {0, 997, 1994, 2991, 3988}, false},
      {"six of eleven", {0, 997, 1994, 2991, 3988, 4985}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsColorPage(GrayPageColouredAt(100, 100, c.coloured)), c.colour) << c.what;
  }
  // Ten samples (1 x 9970 positions): five against five is a tie, not colour.
  EXPECT_FALSE(IsColorPage(GrayPageColouredAt(9970, 1, {0, 997, 1994, 2991, 3988})));
  EXPECT_TRUE(IsColorPage(GrayPageColouredAt(9970, 1, {0, 997, 1994, 2991, 3988, 4985})));
}

TEST(IsColorPage, OnlyThreeChannelPagesCanBeColour) {
  EXPECT_FALSE(IsColorPage(NoisePage(50, 50, 4, 1)));
  EXPECT_FALSE(IsColorPage(NoisePage(50, 50, 1, 1)));
  EXPECT_TRUE(IsColorPage(NoisePage(50, 50, 3, 1)));
}

TEST(LumaOf, EqualsTheLibrarysLumaForEveryColour) {
  VImage all(256 * 256, 256, 1, 3);
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        const int x = r * 256 + g;
        all(x, b, 0, 0) = static_cast<unsigned char>(r);
        all(x, b, 0, 1) = static_cast<unsigned char>(g);
        all(x, b, 0, 2) = static_cast<unsigned char>(b);
      }
    }
  }
  const VImage ours = LumaOf(all);
  EXPECT_EQ(ours, all.get_RGBtoYCbCr().channel(0));
  EXPECT_EQ(ours(255 * 256 + 255, 255), 235);
  EXPECT_EQ(ours(0, 0), 16);
}

}  // namespace
