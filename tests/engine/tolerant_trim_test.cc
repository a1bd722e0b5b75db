#include "engine/tolerant_trim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/margin_dust.h"
#include "engine/page_color.h"
#include "engine/page_reader.h"
#include "engine/remove_blank_lines.h"
#include "engine_test_support.h"
#include "tests/support/page_files.h"
#include "tests/support/test_requirements.h"

namespace {

const unsigned char kInk = 20;

// Deterministic positions and light-gray noise.
unsigned Next(unsigned& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// A 600 x 800 scan: two panels with 3-pixel borders, [80, 520) x [100, 380)
// and [80, 520) x [400, 680), a 20-row gutter between them; JPEG-like light
// noise everywhere, single-pixel dust in the margins and the gutter, a few
// 2 x 2 specks far out in the margins, and a page number below the drawing.
VImage ScannedPage() {
  VImage page(600, 800, 1, 1);
  unsigned state = 12345;
  for (unsigned char& sample : page) sample = static_cast<unsigned char>(225 + Next(state) % 31);
  for (const int top : {100, 400}) {
    page.draw_rectangle(80, top, 519, top + 279, &kInk);
    page.draw_rectangle(83, top + 3, 516, top + 276, std::vector<unsigned char>{235}.data());
    // Some drawing inside: a diagonal one pixel thin and a block.
    page.draw_line(90, top + 10, 500, top + 260, &kInk);
    page.draw_rectangle(200, top + 100, 260, top + 150, &kInk);
  }
  for (int k = 0; k < 400; ++k) {
    const int x = static_cast<int>(Next(state) % 600);
    const int y = static_cast<int>(Next(state) % 800);
    const bool in_panel = x >= 80 && x < 520 && ((y >= 100 && y < 380) || (y >= 400 && y < 680));
    if (!in_panel) page(x, y) = 0;
  }
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{15, 300}, {40, 600}, {560, 50}, {300, 20}, {575, 720}}) {
    page.draw_rectangle(x, y, x + 1, y + 1, &kInk);
  }
  // "12": two digits 10 x 16, strokes 2 pixels wide.
  for (const int left : {285, 301}) {
    page.draw_rectangle(left, 730, left + 9, 745, &kInk);
    page.draw_rectangle(left + 2, 732, left + 7, 743, std::vector<unsigned char>{240}.data());
  }
  return page;
}

int SpanLength(const std::vector<ContentSpan>& spans) {
  int total = 0;
  for (const ContentSpan& span : spans) total += span.second - span.first;
  return total;
}

// Every line of [first, last) lies in some span.
bool Holds(const std::vector<ContentSpan>& spans, int first, int last) {
  for (int line = first; line < last; ++line) {
    bool held = false;
    for (const ContentSpan& span : spans) held = held || (span.first <= line && line < span.second);
    if (!held) return false;
  }
  return true;
}

TEST(TolerantTrim, KeepsTheDrawingAndLosesNoisyMarginsAndThePageNumber) {
  const VImage page = ScannedPage();
  const TrimSpans spans = FindTolerantSpans(page, DefaultSettings());
  ASSERT_FALSE(spans.columns.empty());
  ASSERT_FALSE(spans.rows.empty());
  EXPECT_NEAR(spans.columns.front().first, 80, 2);
  EXPECT_NEAR(spans.columns.back().second, 520, 2);
  EXPECT_NEAR(spans.rows.front().first, 100, 2);
  EXPECT_NEAR(spans.rows.back().second, 680, 2);
  // Both panels whole, and the dusty gutter between them gone.
  EXPECT_TRUE(Holds(spans.columns, 80, 520));
  EXPECT_TRUE(Holds(spans.rows, 100, 380));
  EXPECT_TRUE(Holds(spans.rows, 400, 680));
  EXPECT_NEAR(SpanLength(spans.rows), 560, 4);

  VImage trimmed = page;
  RemoveBlankLinesTolerantly(trimmed, DefaultSettings());
  EXPECT_EQ(trimmed.width(), SpanLength(spans.columns));
  EXPECT_EQ(trimmed.height(), SpanLength(spans.rows));

  // Exact removal keeps the margins for the specks and the page number.
  VImage mask = page;
  BinarizeImage(mask, 80);
  const std::vector<ContentSpan> exact_columns = FindContentSpans(DefaultSettings(), mask, 0);
  const std::vector<ContentSpan> exact_rows = FindContentSpans(DefaultSettings(), mask, 1);
  EXPECT_LE(exact_columns.front().first, 15);
  EXPECT_GE(exact_columns.back().second, 577);
  EXPECT_LE(exact_rows.front().first, 20);
  EXPECT_GE(exact_rows.back().second, 746);
}

struct MarkCase {
  std::string what;
  int x0, y0, x1, y1;  // a filled block beside a drawing [100, 500) x [100, 700)
  bool kept;
};

// What counts as a mark, and what stays as drawing.
TEST(TolerantTrim, OnlySmallMarksSetApartInAMarginAreDropped) {
  const std::vector<MarkCase> cases = {
      {"page number below", 280, 740, 310, 760, false},
      {"dust speck in the side margin", 30, 400, 33, 403, false},
      {"stamp in a corner", 540, 750, 570, 770, false},
      {"caption as wide as the drawing", 100, 740, 500, 760, true},
      {"tall block beside the drawing", 530, 100, 560, 700, true},
      {"small mark touching the drawing", 280, 700, 310, 720, true},
      {"small mark one pixel from the drawing", 280, 701, 310, 720, true},
  };
  for (const MarkCase& c : cases) {
    VImage page(600, 800, 1, 1, 250);
    page.draw_rectangle(100, 100, 499, 699, &kInk);
    page.draw_rectangle(c.x0, c.y0, c.x1 - 1, c.y1 - 1, &kInk);
    const TrimSpans spans = FindTolerantSpans(page, DefaultSettings());
    const bool kept = Holds(spans.columns, c.x0, c.x1) && Holds(spans.rows, c.y0, c.y1);
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_TRUE(Holds(spans.columns, 100, 500) && Holds(spans.rows, 100, 700)) << c.what;
  }
}

// A scanned spread: a drawing on each page, the gutter's smooth shadow
// crossing the whole height (down to 96 below the paper), a page number in
// each bottom corner and a speck just under one of them; in the second case a
// line of words across the bottom as well.
TEST(TolerantTrim, ASpreadsGutterShadowAndCornerNumbersHoldNoMargin) {
  for (const bool with_credits : {false, true}) {
    VImage page(1600, 1200, 1, 1, 246);
    cimg_forXY(page, x, y) {
      const double distance = std::abs(x - 800) / 40.0;
      if (distance < 1) page(x, y) = static_cast<unsigned char>(150 + 96 * distance * distance);
    }
    for (const int left : {60, 840}) {
      page.draw_rectangle(left, 60, left + 699, 1119, &kInk);
      page.draw_rectangle(left + 3, 63, left + 696, 1116, std::vector<unsigned char>{246}.data());
    }
    for (const int left : {62, 1530}) page.draw_rectangle(left, 1150, left + 9, 1165, &kInk);
    page.draw_rectangle(70, 1176, 72, 1178, &kInk);
    if (with_credits) {
      for (int word = 0; word < 12; ++word) {
        page.draw_rectangle(100 + 50 * word, 1130, 135 + 50 * word, 1135, &kInk);
      }
    }
    const TrimSpans spans = FindTolerantSpans(page, DefaultSettings());
    ASSERT_FALSE(spans.rows.empty());
    EXPECT_EQ(spans.rows.front().first, 60) << with_credits;
    EXPECT_EQ(spans.rows.back().second, with_credits ? 1136 : 1120) << with_credits;
    EXPECT_EQ(spans.columns.front().first, 60) << with_credits;
    EXPECT_EQ(spans.columns.back().second, 1540) << with_credits;
  }
}

// A cover: a title at the top, a flat sky in mid tone across the whole
// width, a figure below; the sky's rows hold no edge but are drawing.
TEST(TolerantTrim, AFlatSkyAcrossTheDrawingIsNoGutter) {
  VImage page(400, 600, 1, 1, 240);
  page.draw_rectangle(100, 60, 300, 90, &kInk);                                      // the title
  page.draw_rectangle(0, 150, 399, 349, std::vector<unsigned char>{150}.data());     // the sky
  page.draw_rectangle(120, 350, 280, 560, &kInk, 1.0f, ~0U);                         // the figure
  const TrimSpans spans = FindTolerantSpans(page, DefaultSettings());
  EXPECT_TRUE(Holds(spans.rows, 150, 350));
  EXPECT_TRUE(Holds(spans.rows, 350, 561));
  EXPECT_EQ(spans.rows.front().first, 60);
  EXPECT_EQ(spans.rows.back().second, 561);
  ASSERT_FALSE(spans.columns.empty());
  EXPECT_EQ(spans.columns.front().first, 0);
  EXPECT_EQ(spans.columns.back().second, 400);
}

// JPEG specks of three pixels hugging a panel's side, too close to it to be
// marks set apart: a margin line with two of their pixels is still blank.
// Inside the drawing, though, a line one pixel thin crossing a gutter holds
// it.
TEST(TolerantTrim, SpecksHuggingTheDrawingHoldNoMarginButAThinLineHoldsAGutter) {
  VImage page(400, 400, 1, 1, 245);
  for (const int left : {50, 210}) {
    page.draw_rectangle(left, 50, left + 139, 349, &kInk);
    page.draw_rectangle(left + 3, 53, left + 136, 346, std::vector<unsigned char>{245}.data());
  }
  page.draw_line(100, 200, 300, 200, &kInk);  // across the gutter [190, 210)
  for (int k = 0; k < 6; ++k) {
    const int x = 352 + 4 * k;
    const int y = 80 + 37 * k;
    page(x, y) = page(x + 1, y) = page(x, y + 1) = 0;
  }
  const TrimSpans spans = FindTolerantSpans(page, DefaultSettings());
  ASSERT_EQ(spans.columns.size(), 1u) << "the gutter is crossed";
  EXPECT_EQ(spans.columns[0], ContentSpan(50, 350));
  ASSERT_EQ(spans.rows.size(), 1u);
  EXPECT_EQ(spans.rows[0], ContentSpan(50, 350));
}

// A scanner leaves a line or a shadow along the page's cut edge, as long as
// the page; a panel bled off the edge is drawing all the same.
TEST(TolerantTrim, TheScannersEdgeLinesGoAndABledPanelStays) {
  VImage page(500, 500, 1, 1, 240);
  page.draw_rectangle(0, 50, 400, 450, &kInk);
  page.draw_rectangle(0, 53, 397, 447, std::vector<unsigned char>{240}.data());
  page.draw_rectangle(0, 0, 499, 6, std::vector<unsigned char>{60}.data());  // along the top
  page.draw_line(495, 0, 495, 499, &kInk);                                    // down the right side
  const TrimSpans spans = FindTolerantSpans(page, DefaultSettings());
  ASSERT_EQ(spans.columns.size(), 1u);
  EXPECT_EQ(spans.columns[0], ContentSpan(0, 401));
  ASSERT_EQ(spans.rows.size(), 1u);
  EXPECT_EQ(spans.rows[0], ContentSpan(50, 451));
}

// An old or dirty scan: a drawing [90, 690) x [150, 1000) on an 800 x 1100
// page of light JPEG-like noise, two panels with 3-pixel borders and a gutter
// between them, a line one pixel thin and a block inside each.
constexpr int kDrawingLeft = 90, kDrawingTop = 150, kDrawingRight = 690, kDrawingBottom = 1000;

VImage DrawingOnNoisyPaper() {
  VImage page(800, 1100, 1, 1);
  unsigned state = 4242;
  for (unsigned char& sample : page) sample = static_cast<unsigned char>(230 + Next(state) % 26);
  for (const auto& [top, bottom] : {std::pair{kDrawingTop, 560}, std::pair{590, kDrawingBottom}}) {
    page.draw_rectangle(kDrawingLeft, top, kDrawingRight - 1, bottom - 1, &kInk);
    page.draw_rectangle(kDrawingLeft + 3, top + 3, kDrawingRight - 4, bottom - 4,
                        std::vector<unsigned char>{240}.data());
    page.draw_line(kDrawingLeft + 10, top + 10, kDrawingRight - 20, bottom - 30, &kInk);
    page.draw_rectangle(300, top + 100, 380, top + 180, &kInk);
  }
  return page;
}

// Specks strewn evenly over the whole page, the drawing too: one to every
// `every` pixels of area, `size` pixels square (0: 2 to 4, one of them in
// three a plus of 3 x 3 rather than a square).
void StrewDust(VImage& page, int size, int every, unsigned char value, unsigned seed) {
  unsigned state = seed;
  const long specks = static_cast<long>(page.width()) * page.height() / every;
  for (long k = 0; k < specks; ++k) {
    const int side = size > 0 ? size : 2 + static_cast<int>(Next(state) % 3);
    const int x = static_cast<int>(Next(state) % static_cast<unsigned>(page.width() - side));
    const int y = static_cast<int>(Next(state) % static_cast<unsigned>(page.height() - side));
    if (size == 0 && Next(state) % 3 == 0) {
      page.draw_rectangle(x + 1, y, x + 1, y + 2, &value);
      page.draw_rectangle(x, y + 1, x + 2, y + 1, &value);
    } else {
      page.draw_rectangle(x, y, x + side - 1, y + side - 1, &value);
    }
  }
}

// How far beyond the drawing the lines kept reach, at each side: left,
// top, right, bottom. Negative when the drawing is cut.
std::vector<int> KeptBeyondTheDrawing(const TrimSpans& spans, const std::vector<int>& drawing) {
  if (spans.columns.empty() || spans.rows.empty()) return {};
  return {drawing[0] - spans.columns.front().first, drawing[1] - spans.rows.front().first,
          spans.columns.back().second - drawing[2], spans.rows.back().second - drawing[3]};
}

struct DustCase {
  std::string what;
  int size;
  int every;
  unsigned char value;
};

// Dust strewn all over: every margin goes to within a speck or two of the
// drawing, which stays whole, panels, gutter and all; so too when a
// scanner has left a shadow along the page's top and a line down its side
// (which frame the page, not the drawing).
TEST(TolerantTrim, EvenlyStrewnDustHoldsNoMargin) {
  const std::vector<DustCase> cases = {
      {"sparse specks of 2 pixels", 2, 8000, 20},  {"specks of 2 pixels", 2, 1500, 20},
      {"specks of 3 pixels", 3, 2500, 20},         {"dense specks of 3 pixels", 3, 900, 20},
      {"specks of 4 pixels", 4, 3000, 20},         {"gray specks of 3 pixels", 3, 1500, 140},
      {"specks of mixed sizes and shapes", 0, 1200, 20},
  };
  const std::vector<int> drawing = {kDrawingLeft, kDrawingTop, kDrawingRight, kDrawingBottom};
  for (const DustCase& c : cases) {
    for (const unsigned seed : {1u, 2u, 3u}) {
      VImage page = DrawingOnNoisyPaper();
      StrewDust(page, c.size, c.every, c.value, seed);
      if (seed == 3) {
        page.draw_rectangle(0, 0, 799, 5, std::vector<unsigned char>{60}.data());
        page.draw_line(796, 0, 796, 1099, &kInk);
      }
      const TrimSpans spans = FindTolerantSpans(page, DefaultSettings());
      const std::vector<int> beyond = KeptBeyondTheDrawing(spans, drawing);
      ASSERT_EQ(beyond.size(), 4u) << c.what;
      for (int side = 0; side < 4; ++side) {
        EXPECT_GE(beyond[side], 0) << c.what << ", seed " << seed << ", side " << side;
        EXPECT_LE(beyond[side], 12) << c.what << ", seed " << seed << ", side " << side;
      }
      EXPECT_TRUE(Holds(spans.columns, kDrawingLeft, kDrawingRight)) << c.what << ", seed " << seed;
      EXPECT_TRUE(Holds(spans.rows, kDrawingTop, 560)) << c.what << ", seed " << seed;
      EXPECT_TRUE(Holds(spans.rows, 590, kDrawingBottom)) << c.what << ", seed " << seed;
    }
  }
}

// Dots of `side` pixels every `pitch` pixels over [x0, x1) x [y0, y1).
void DrawDots(VImage& page, int x0, int y0, int x1, int y1, int side, int pitch, unsigned char value) {
  for (int y = y0; y + side <= y1; y += pitch) {
    for (int x = x0; x + side <= x1; x += pitch) page.draw_rectangle(x, y, x + side - 1, y + side - 1, &value);
  }
}

struct KeptCase {
  std::string what;
  std::function<void(VImage&)> draw;
  int x0, y0, x1, y1;  // the outer edges of what must be kept
};

// The small marks of a drawing come close together, and the drawing's own
// parts near it are no dust: on the dusty page, each of these stays within
// the outer edges kept. (The blank lines between a tone's rows of dots are
// cut as any blank line inside the drawing is.)
TEST(TolerantTrim, DustRemovalCutsNoPartOfTheDrawing) {
  const auto dotted_frame = [](int side, int pitch) {
    return [=](VImage& page) {
      DrawDots(page, 74, 134, 706, 134 + side, side, pitch, kInk);
      DrawDots(page, 74, 1016 - side, 706, 1016, side, pitch, kInk);
      DrawDots(page, 74, 134, 74 + side, 1016, side, pitch, kInk);
      DrawDots(page, 706 - side, 134, 706, 1016, side, pitch, kInk);
    };
  };
  const std::vector<KeptCase> cases = {
      {"a dotted frame of 2-pixel dots", dotted_frame(2, 6), 74, 134, 706, 1016},
      {"a dotted frame of 3-pixel dots", dotted_frame(3, 9), 74, 134, 706, 1016},
      {"a frame line one pixel thin",
       [](VImage& page) { page.draw_rectangle(70, 130, 709, 1019, &kInk, 1.0f, ~0U); }, 70, 130, 710, 1020},
      {"a fine screentone band out of the drawing's side",
       [](VImage& page) { DrawDots(page, 690, 300, 760, 500, 2, 4, 150); }, 690, 300, 759, 500},
      {"a faint screentone band over the drawing's top",
       [](VImage& page) { DrawDots(page, 200, 110, 500, 150, 2, 5, 175); }, 200, 110, 500, 150},
      {"a coarse screentone below the drawing",
       [](VImage& page) { DrawDots(page, 100, 1000, 400, 1060, 3, 8, kInk); }, 100, 1000, 400, 1059},
      {"a caption below the drawing",
       [](VImage& page) {
         for (int x = 100; x + 30 <= 680; x += 36) page.draw_rectangle(x, 1020, x + 29, 1031, &kInk);
       },
       100, 1020, 680, 1032},
      {"a page number close to the drawing",
       [](VImage& page) {
         for (const int left : {380, 396}) {
           page.draw_rectangle(left, 1008, left + 9, 1023, &kInk);
           page.draw_rectangle(left + 2, 1010, left + 7, 1021, std::vector<unsigned char>{240}.data());
         }
       },
       380, 1008, 406, 1024},
      {"a balloon bled off the page's side",
       [](VImage& page) {
         page.draw_ellipse(60, 400, 80, 40, 0, std::vector<unsigned char>{245}.data());
         page.draw_ellipse(60, 400, 80, 40, 0, &kInk, 1.0f, ~0U);
         page.draw_ellipse(60, 400, 79, 39, 0, &kInk, 1.0f, ~0U);
       },
       0, 360, 141, 441},
  };
  for (const KeptCase& c : cases) {
    VImage page = DrawingOnNoisyPaper();
    StrewDust(page, 3, 2500, kInk, 1);
    c.draw(page);
    const TrimSpans spans = FindTolerantSpans(page, DefaultSettings());
    ASSERT_FALSE(spans.columns.empty() || spans.rows.empty()) << c.what;
    EXPECT_LE(spans.columns.front().first, c.x0) << c.what;
    EXPECT_GE(spans.columns.back().second, c.x1) << c.what;
    EXPECT_LE(spans.rows.front().first, c.y0) << c.what;
    EXPECT_GE(spans.rows.back().second, c.y1) << c.what;
    EXPECT_TRUE(Holds(spans.columns, kDrawingLeft, kDrawingRight)) << c.what;
    EXPECT_TRUE(Holds(spans.rows, kDrawingTop, 560) && Holds(spans.rows, 590, kDrawingBottom)) << c.what;
  }
}

// The real pages of the shared corpus, dust strewn over each: the edges
// kept are the clean page's, or further out by a speck the drawing holds
// and what lies less than a mark's gap beyond it (specks that overlap into
// a larger part, a scanner's edge line close to the drawing).
TEST(TolerantTrim, RealPagesStrewnWithDustKeepTheirCleanEdges) {
  const std::string folder = test_support::RequireCorpus("pages");
  if (folder.empty()) return;
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const VImage page = ReadPage(entry.path().string());
    const VImage gray = IsColorPage(page) ? LumaOf(page) : page.get_channel(0);
    const DustLimits dust = DustLimitsFor(gray.width(), gray.height());
    const TrimSpans clean = FindTolerantSpans(gray, DefaultSettings());
    ASSERT_FALSE(clean.columns.empty() || clean.rows.empty()) << entry.path();
    const std::vector<int> edges = {clean.columns.front().first, clean.rows.front().first,
                                    clean.columns.back().second, clean.rows.back().second};
    for (const auto& [size, every] : {std::pair{3, 2500}, std::pair{0, 1500}}) {
      VImage dusty = gray;
      StrewDust(dusty, size, every, kInk, 5);
      const std::vector<int> beyond = KeptBeyondTheDrawing(FindTolerantSpans(dusty, DefaultSettings()), edges);
      ASSERT_EQ(beyond.size(), 4u) << entry.path();
      for (int side = 0; side < 4; ++side) {
        const int length = side % 2 == 0 ? gray.width() : gray.height();
        EXPECT_GE(beyond[side], 0) << entry.path() << ", specks " << size << ", side " << side;
        EXPECT_LE(beyond[side], dust.reach + 2 * dust.across + length / 100)
            << entry.path() << ", specks " << size << ", side " << side;
      }
    }
    ++pages;
  }
  EXPECT_GE(pages, 12);
}

TEST(TolerantTrim, APanelOfOnePixelBordersIsNeverCut) {
  VImage page(400, 500, 1, 1, 255);
  page.draw_rectangle(50, 60, 349, 439, &kInk, 1.0f, ~0U);  // outline only
  for (int k = 0; k < 30; ++k) page(10 + 13 * k, 480) = 0;  // a dotted scanner line
  const TrimSpans spans = FindTolerantSpans(page, DefaultSettings());
  ASSERT_EQ(spans.columns.size(), 1u);
  ASSERT_EQ(spans.rows.size(), 1u);
  EXPECT_EQ(spans.columns[0], ContentSpan(50, 350));
  EXPECT_EQ(spans.rows[0], ContentSpan(60, 440));
}

TEST(TolerantTrim, APageOfDustAloneKeepsItsSize) {
  VImage page(300, 200, 1, 3, 250);
  page(10, 10) = 0;
  page(200, 150) = 0;
  RemoveBlankLinesTolerantly(page, DefaultSettings());
  EXPECT_EQ(page.width(), 300);
  EXPECT_EQ(page.height(), 200);
  EXPECT_EQ(page.spectrum(), 1);
}

// Pages narrower or shorter than the reach of the change test and the
// neighbour counts: every sample they look at must lie on the page (the
// sanitizer builds check that), and the lines kept must too.
TEST(TolerantTrim, PagesOfAFewPixelsAreJudgedWithinThePage) {
  unsigned state = 7;
  for (int width = 1; width <= 6; ++width) {
    for (int height = 1; height <= 6; ++height) {
      VImage page(width, height, 1, 1);
      for (unsigned char& sample : page) {
        sample = std::vector<unsigned char>{0, 100, 180, 255}[Next(state) % 4];
      }
      const TrimSpans spans = FindTolerantSpans(page, DefaultSettings());
      for (const auto& [lines, length] : {std::pair{&spans.columns, width}, std::pair{&spans.rows, height}}) {
        int end = 0;
        for (const ContentSpan& span : *lines) {
          EXPECT_LE(end, span.first) << width << " x " << height;
          EXPECT_LT(span.first, span.second) << width << " x " << height;
          end = span.second;
        }
        EXPECT_LE(end, length) << width << " x " << height;
      }
    }
  }
}

TEST(TolerantTrim, TightnessTrimsTheRunsAsExactRemovalDoes) {
  VImage page(300, 300, 1, 1, 255);
  page.draw_rectangle(50, 50, 249, 249, &kInk);
  PageSettings settings = DefaultSettings();
  settings.tightness = 4;
  const TrimSpans spans = FindTolerantSpans(page, settings);
  ASSERT_EQ(spans.columns.size(), 1u);
  EXPECT_EQ(spans.columns[0], ContentSpan(52, 248));
  EXPECT_EQ(spans.rows[0], ContentSpan(52, 248));
}

}  // namespace
