#include "engine/remove_blank_lines.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine_test_support.h"

namespace {

VImage WhitePage(int width, int height) { return VImage(width, height, 1, 1, 255); }

PageSettings Settings(int tolerance, int tightness, int threshold = 80) {
  PageSettings settings;
  settings.detectionTolerance = tolerance;
  settings.tightness = tightness;
  settings.pixelThreshold = threshold;
  return settings;
}

TEST(RemoveBlankLines, OneDarkPixelLeavesOnePixel) {
  VImage page = WhitePage(50, 40);
  page(17, 23) = 10;
  RemoveBlankLines(page, Settings(0, 0));
  EXPECT_EQ(page.width(), 1);
  EXPECT_EQ(page.height(), 1);
  EXPECT_EQ(page(0, 0), 10);
}

TEST(RemoveBlankLines, ThresholdIsInclusiveAndUsesTheLowByte) {
  struct Case {
    unsigned char sample;
    int threshold;
    bool kept;
  };
  const std::vector<Case> cases = {{80, 80, true}, {81, 80, false}, {44, 300, true}, {45, 300, false}};
  for (const Case& c : cases) {
    VImage page = WhitePage(10, 10);
    page(4, 4) = c.sample;
    RemoveBlankLines(page, Settings(0, 0, c.threshold));
    EXPECT_EQ(page.width() == 1, c.kept) << int(c.sample) << " with threshold " << c.threshold;
  }
}

TEST(RemoveBlankLines, PageWithoutInkKeepsItsSizeAndChannelZero) {
  VImage page(30, 20, 1, 3, 255);
  page.get_shared_channel(1).fill(7);
  RemoveBlankLines(page, Settings(0, 0));
  EXPECT_EQ(page.width(), 30);
  EXPECT_EQ(page.height(), 20);
  EXPECT_EQ(page.spectrum(), 1);
  EXPECT_EQ(page(3, 3), 255);
}

TEST(RemoveBlankLines, ContentTouchingEveryEdgeKeepsEverything) {
  VImage page = NoisePage(37, 29, 1, 5);
  page.draw_line(0, 0, 36, 28, "\0").draw_line(36, 0, 0, 28, "\0");
  const VImage before = page;
  RemoveBlankLines(page, Settings(0, 0));
  EXPECT_EQ(page, before);
}

TEST(RemoveBlankLines, ClosesTheGutterBetweenPanels) {
  // Two 10-column panels with a 20-column white band between them, and a
  // white margin around: afterwards the panels touch.
  VImage page = WhitePage(60, 30);
  page.draw_rectangle(5, 5, 14, 24, "\x10", 1.0f);
  page.draw_rectangle(35, 5, 44, 24, "\x20", 1.0f);
  RemoveBlankLines(page, Settings(0, 0));
  ASSERT_EQ(page.width(), 20);
  ASSERT_EQ(page.height(), 20);
  EXPECT_EQ(page(9, 0), 0x10);
  EXPECT_EQ(page(10, 0), 0x20);
}

TEST(RemoveBlankLines, KeepsAPixelOnlyWhenBothItsLinesStay) {
  // Ink at (2,1) and (5,4): columns 2 and 5, rows 1 and 4 stay, and the
  // crossing points that were white stay white.
  VImage page = WhitePage(8, 6);
  page(2, 1) = 0;
  page(5, 4) = 50;
  RemoveBlankLines(page, Settings(0, 0));
  ASSERT_EQ(page.width(), 2);
  ASSERT_EQ(page.height(), 2);
  EXPECT_EQ(page(0, 0), 0);
  EXPECT_EQ(page(1, 1), 50);
  EXPECT_EQ(page(1, 0), 255);
  EXPECT_EQ(page(0, 1), 255);
}

TEST(FindContentSpans, ToleranceCountsUpToTheLimitAsBlank) {
  // 1000 rows high, tolerance 10 %: a column with 100 dark pixels is blank,
  // one with 101 is content.
  VImage mask(3, 1000, 1, 1, 1);
  for (int y = 0; y < 100; ++y) mask(0, y) = 0;
  for (int y = 0; y < 101; ++y) mask(2, y) = 0;
  const auto columns = FindContentSpans(Settings(10, 0), mask, 0);
  EXPECT_EQ(columns, (std::vector<ContentSpan>{{2, 3}}));
}

TEST(FindContentSpans, TightnessTrimsAndDropsShortRuns) {
  // Row content runs: [0,1) [3,5) [6,16)
  VImage mask(4, 16, 1, 1, 1);
  for (int y : {0, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) mask(1, y) = 0;
  struct Case {
    int tightness;
    std::vector<ContentSpan> expected;
  };
  const std::vector<Case> cases = {
      {0, {{0, 1}, {3, 5}, {6, 16}}},
      {1, {{3, 4}, {6, 15}}},
      {2, {{7, 15}}},
      {5, {{8, 13}}},
      {10, {}},
      {-2, {{-1, 2}, {2, 6}, {5, 17}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindContentSpans(Settings(0, c.tightness), mask, 1), c.expected) << c.tightness;
  }
}

TEST(RemoveBlankLines, TightnessThatRemovesEverySpanKeepsTheFullPage) {
  VImage page = WhitePage(40, 40);
  page.draw_rectangle(0, 15, 39, 24, "\0", 1.0f);  // a line 10 pixels thick
  RemoveBlankLines(page, Settings(0, 10));
  EXPECT_EQ(page.width(), 40);
  EXPECT_EQ(page.height(), 40);
}

TEST(RemoveBlankLines, NegativeTightnessWidensWithBlack) {
  VImage page = WhitePage(10, 10);
  page(5, 5) = 50;
  RemoveBlankLines(page, Settings(0, -2));  // each span grows by one line either side
  ASSERT_EQ(page.width(), 3);
  ASSERT_EQ(page.height(), 3);
  EXPECT_EQ(page(1, 1), 50);
  EXPECT_EQ(page(0, 0), 255);

  VImage corner = WhitePage(10, 10);
  corner(0, 0) = 50;
  RemoveBlankLines(corner, Settings(0, -2));
  ASSERT_EQ(corner.width(), 3);
  EXPECT_EQ(corner(0, 0), 0);  // outside the page
  EXPECT_EQ(corner(1, 1), 50);
  EXPECT_EQ(corner(2, 2), 255);
}

TEST(RemoveBlankLines, NegativeToleranceKeepsEveryLine) {
  VImage page = WhitePage(12, 9);
  RemoveBlankLines(page, Settings(-1, 0));
  EXPECT_EQ(page.width(), 12);
  EXPECT_EQ(page.height(), 9);
}

TEST(BinarizeImage, MapsEveryChannelToZeroOrOne) {
  VImage image(2, 1, 1, 2);
  image(0, 0, 0, 0) = 80;
  image(1, 0, 0, 0) = 81;
  image(0, 0, 0, 1) = 255;
  image(1, 0, 0, 1) = 0;
  BinarizeImage(image, 80);
  EXPECT_EQ(image(0, 0, 0, 0), 0);
  EXPECT_EQ(image(1, 0, 0, 0), 1);
  EXPECT_EQ(image(0, 0, 0, 1), 1);
  EXPECT_EQ(image(1, 0, 0, 1), 0);
}

}  // namespace
