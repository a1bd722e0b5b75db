/*
 * Checks that WebtoonStrip joins source pages into one strip and cuts that into pages of the
 * device's shape. The tests draw pages in memory, encode them as PNG, hand them to AddPage under
 * their position, call Cut, and then read Error or LeftOut. Expected pages come from the undivided
 * source images together with PlanStripSpans and StripOverlap. An output page keeps the widest
 * source page's width, and its height follows the device's ratio.
 */
#include "engine/webtoon_strip.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/page_reader.h"
#include "engine/png_writer.h"
#include "engine/webtoon_cuts.h"
#include "engine_test_support.h"

namespace {

constexpr unsigned char kPaper = 255;

// A strip of panels on white: panel i's rows read i * 10 at x = 0 and its
// own row number at x = 1, then 240 (never a gap row).
VImage PanelStrip(int width, const std::vector<int>& panels, int gap) {
  // A gap comes first and another follows each panel: {30, 55, 41, 70, 22} with gaps of 9 give 9 +
  // 39 + 64 + 50 + 79 + 31 = 272 rows.
  int height = gap;
  for (int panel : panels) height += panel + gap;
  VImage strip(width, height, 1, 1, kPaper);
  int top = gap;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    for (int y = 0; y < panels[i]; ++y) {
      for (int x = 0; x < width; ++x) strip(x, top + y) = 240;
      // The two marker columns tell rows apart, so a dropped or shifted row fails a pixel
      // comparison. They need a width of at least 2.
      strip(0, top + y) = static_cast<unsigned char>(i * 10);
      strip(1, top + y) = static_cast<unsigned char>(y % 200);
    }
    top += panels[i] + gap;
  }
  return strip;
}

// Rows [top, bottom) of `page`.
VImage Rows(const VImage& page, int top, int bottom) {
  // get_crop takes first and last coordinates, both inclusive, in the order x, y, z, channel, so
  // the exclusive bottom becomes bottom - 1.
  return page.get_crop(0, top, 0, 0, page.width() - 1, bottom - 1, 0, page.spectrum() - 1);
}

std::vector<VImage> Cut(const std::vector<VImage>& pages, int deviceWidth, int deviceHeight,
                        std::optional<std::string>* error = nullptr) {
  WebtoonStrip strip(static_cast<int>(pages.size()));
  // Added last page first: an archive delivers its pages in its own order.
  for (std::size_t i = pages.size(); i-- > 0;) {
    // The encoded bytes live for one turn of the loop, so this relies on AddPage not needing the
    // pointer once it has returned.
    const std::vector<unsigned char> png = EncodePngPage(pages[i]);
    strip.AddPage(static_cast<int>(i), "p" + std::to_string(i) + ".png", png.data(), png.size());
  }
  std::vector<VImage> cut = strip.Cut(deviceWidth, deviceHeight, 6);
  if (error) *error = strip.Error();
  return cut;
}

TEST(WebtoonStrip, JoinsThePagesAndCutsBetweenPanelsIntoPagesOfTheScreensShape) {
  // Panels that fit a page, on source pages that end inside panels.
  const VImage strip = PanelStrip(150, {30, 55, 41, 70, 22, 64, 48, 33, 66, 50, 29, 61}, 9);
  // The 686 rows become pages of 233, 233 and 220 rows, and the join at row 466 falls inside the
  // panel on rows 444 to 509.
  const int third = strip.height() / 3 + 5;
  const std::vector<VImage> pages = {Rows(strip, 0, third), Rows(strip, third, 2 * third),
                                     Rows(strip, 2 * third, strip.height())};
  const std::vector<VImage> cut = Cut(pages, 600, 800);
  // 150 * 800 / 600 gives pages of 200 rows, more than the tallest panel's 70.
  const int height = 150 * 800 / 600;
  ASSERT_GT(cut.size(), 1u);
  std::vector<bool> gaps;
  AppendGapRows(strip, gaps);
  const std::vector<StripSpan> spans = PlanStripSpans(gaps, height);
  ASSERT_EQ(cut.size(), spans.size());
  for (std::size_t i = 0; i < cut.size(); ++i) {
    const VImage& page = cut[i];
    const StripSpan& span = spans[i];
    ASSERT_EQ(page.width(), 150);
    ASSERT_EQ(page.height(), height);
    ASSERT_EQ(page.spectrum(), 1);
    // The strip's rows, then paper to the bottom.
    const int rows = span.bottom - span.top;
    EXPECT_EQ(Rows(page, 0, rows), Rows(strip, span.top, span.bottom)) << i;
    // A full page has no padding, and Rows would be given an empty range.
    if (rows < height) {
      EXPECT_EQ(Rows(page, rows, height).min(), kPaper) << i;
    }
    if (i + 1 < cut.size()) {
      // Spans meet exactly, so no row is lost or shown twice. bottom is exclusive, which makes it
      // the next page's first row, and that row has to be a gap.
      EXPECT_EQ(spans[i + 1].top, span.bottom);
      EXPECT_TRUE(gaps[static_cast<std::size_t>(span.bottom)]) << span.bottom;
    }
  }
  EXPECT_EQ(spans.back().bottom, strip.height());
}

TEST(WebtoonStrip, CutsAPanelTallerThanAPageWithAnOverlap) {
  VImage tall = NoisePage(60, 400, 1, 3);
  const std::vector<VImage> cut = Cut({tall}, 600, 800);
  const int height = 80;
  const int overlap = StripOverlap(height);
  // One page, plus the other 320 rows divided by the step and rounded up. With an overlap of 8,
  // say, the step is 72 and 1 + (320 + 71) / 72 gives 6 pages.
  ASSERT_EQ(cut.size(), static_cast<std::size_t>(1 + (400 - height + height - overlap - 1) /
                                                         (height - overlap)));
  for (std::size_t i = 0; i + 1 < cut.size(); ++i) {
    const int top = static_cast<int>(i) * (height - overlap);
    EXPECT_EQ(cut[i], Rows(tall, top, top + height)) << i;
    // The next page starts with the last rows of this one.
    EXPECT_EQ(Rows(cut[i + 1], 0, overlap), Rows(cut[i], height - overlap, height)) << i;
  }
}

TEST(WebtoonStrip, ScalesNarrowerPagesToTheWidestAndKeepsColour) {
  const VImage gray = NoisePage(100, 90, 1, 1);
  const VImage narrow = NoisePage(50, 70, 1, 2);
  const VImage colour = NoisePage(100, 60, 3, 4);
  const std::vector<VImage> cut = Cut({gray, narrow, colour}, 100, 100);
  // The page 50 wide doubles to 100 by 140, so the strip has 290 rows.
  const int total = 90 + 140 + 60;
  const int step = 100 - StripOverlap(100);
  ASSERT_EQ(cut.size(), static_cast<std::size_t>(1 + (total - 100 + step - 1) / step));
  for (const VImage& page : cut) {
    EXPECT_EQ(page.width(), 100);
    EXPECT_EQ(page.height(), 100);
    EXPECT_EQ(page.spectrum(), 3);
  }
  // The gray page is in every channel; the colour page keeps its own.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Rows(cut.front(), 0, 90).get_channel(c), gray) << c;
  const int lastTop = static_cast<int>(cut.size() - 1) * step;
  // The colour page starts at strip row 230 and has to lie wholly on the last page, or the crop
  // below would start at a negative row. With a step of 95, say, lastTop is 190 and the colour
  // page fills rows 40 to 100.
  ASSERT_GE(total - 60 - lastTop, 0);
  EXPECT_EQ(Rows(cut.back(), total - 60 - lastTop, total - lastTop), colour);
}

// The two pages of the first case are small by themselves, 200,000 and 600,000 pixels. Scaling to
// the common width is what makes the strip huge, with a pixel count far beyond 32 bits.
TEST(WebtoonStrip, RefusesAStripOverThePixelLimitAndOneOfNoImageAtAll) {
  struct Case {
    std::string name;
    std::vector<std::vector<unsigned char>> pages;
    std::string said;
  };
  // 20000 wide, so the narrow tall page would be scaled to 120 million rows.
  const Case cases[] = {
      {"too large", {EncodePngPage(UniformPage(20000, 10, 1, 0)),
                     EncodePngPage(UniformPage(10, 60000, 1, 0))}, "megapixels"},
      {"no image at all", {{'n', 'o'}, {'n', 'o', 'n', 'e'}}, "p0.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebtoonStrip strip(static_cast<int>(c.pages.size()));
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      strip.AddPage(static_cast<int>(i), "p" + std::to_string(i) + ".png", c.pages[i].data(),
                    c.pages[i].size());
    }
    EXPECT_TRUE(strip.Cut(600, 800, 6).empty());
    ASSERT_TRUE(strip.Error());
    EXPECT_NE(strip.Error()->find(c.said), std::string::npos) << *strip.Error();
  }
}

// A page that is no image leaves a hole that closes: the strip is the other
// pages' alone, and the page is named with the reader's reason.
TEST(WebtoonStrip, LeavesOutAPageThatIsNoImageAndJoinsTheRest) {
  const VImage strip = PanelStrip(60, {30, 55, 41, 70, 22}, 9);
  // Row 100 lies inside the second panel, on rows 48 to 102, so any row left in place of the
  // missing page would split that panel.
  const std::vector<VImage> pages = {Rows(strip, 0, 100), Rows(strip, 100, strip.height())};
  const std::vector<VImage> alone = Cut(pages, 60, 80);
  ASSERT_FALSE(alone.empty());

  WebtoonStrip withHole(3);
  const std::vector<unsigned char> first = EncodePngPage(pages[0]);
  const std::vector<unsigned char> last = EncodePngPage(pages[1]);
  const std::vector<unsigned char> broken = {'n', 'o'};
  EXPECT_TRUE(withHole.AddPage(2, "p2.png", last.data(), last.size()));
  // AddPage returns true for an unreadable page too; the page is reported through LeftOut and not
  // through Error.
  EXPECT_TRUE(withHole.AddPage(1, "p1.png", broken.data(), broken.size()));
  EXPECT_TRUE(withHole.AddPage(0, "p0.png", first.data(), first.size()));
  const std::vector<VImage> cut = withHole.Cut(60, 80, 6);
  EXPECT_FALSE(withHole.Error()) << *withHole.Error();
  ASSERT_EQ(cut.size(), alone.size());
  for (std::size_t i = 0; i < cut.size(); ++i) EXPECT_TRUE(cut[i] == alone[i]) << i;
  ASSERT_EQ(withHole.LeftOut().size(), 1u);
  EXPECT_EQ(withHole.LeftOut()[0].position, 1);
  EXPECT_EQ(withHole.LeftOut()[0].reason.rfind("p1.png: ", 0), 0u) << withHole.LeftOut()[0].reason;
}

}  // namespace
