#include "engine/webtoon_cuts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Rows of a strip: panels (false) of the given heights, each followed by
// `gap` gap rows (true), after a leading gap.
std::vector<bool> PanelRows(const std::vector<int>& panels, int gap) {
  std::vector<bool> rows(static_cast<std::size_t>(gap), true);
  for (int panel : panels) {
    rows.insert(rows.end(), static_cast<std::size_t>(panel), false);
    rows.insert(rows.end(), static_cast<std::size_t>(gap), true);
  }
  return rows;
}

// Whether rows [top, bottom) hold a panel row.
bool HoldsPanel(const std::vector<bool>& rows, int top, int bottom) {
  for (int y = top; y < bottom; ++y) {
    if (!rows[static_cast<std::size_t>(y)]) return true;
  }
  return false;
}

struct CutCase {
  std::string name;
  std::vector<bool> rows;
  int pageHeight;
};

// What every plan must be: pages no taller than a page and, but for the
// last, at least 60 % of one unless no gap lay in their last 40 %; each
// starting at a gap row, or repeating the overlap after a cut through a
// panel that offered no gap; every panel row on some page.
TEST(PlanStripSpans, CutsOnlyAtGapsAndThroughAPanelOnlyWhenNoGapIsInReach) {
  const std::vector<bool> noGaps(1000, false);
  std::vector<bool> tallPanel = PanelRows({40, 500, 30}, 12);
  const CutCase cases[] = {
      {"short panels", PanelRows({30, 55, 41, 70, 22, 64, 48, 33, 66, 50, 29, 61}, 9), 200},
      {"long gaps", PanelRows({50, 60, 45, 58}, 90), 200},
      {"one panel per page", PanelRows({180, 190, 150, 199}, 1), 200},
      {"a panel taller than a page", tallPanel, 200},
      {"no gap at all", noGaps, 150},
      {"shorter than a page", PanelRows({20, 30}, 5), 200},
      {"blank end", PanelRows({150, 150, 0, 0, 0, 0, 0, 0, 0}, 60), 200},
      {"panels of more than half a page", PanelRows({110, 110, 110}, 8), 200},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int total = static_cast<int>(c.rows.size());
    const int height = c.pageHeight;
    const std::vector<StripSpan> spans = PlanStripSpans(c.rows, height);
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.front().top, 0);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const StripSpan& span = spans[i];
      EXPECT_GT(span.bottom, span.top);
      EXPECT_LE(span.bottom - span.top, height) << i;
      if (i + 1 < spans.size() && span.bottom - span.top < height * 3 / 5) {
        for (int y = span.top + height * 3 / 5; y <= span.top + height && y < total; ++y) {
          EXPECT_FALSE(c.rows[static_cast<std::size_t>(y)]) << "a later gap was in reach at " << y;
        }
      }
      if (i == 0) continue;
      const StripSpan& before = spans[i - 1];
      if (span.top == before.bottom) {
        EXPECT_TRUE(c.rows[static_cast<std::size_t>(span.top)]) << "cut off the gaps at " << span.top;
      } else {
        // Through a panel: a full page, no gap where the cut could go, the
        // overlap repeated.
        EXPECT_EQ(span.top, before.bottom - StripOverlap(height)) << i;
        EXPECT_EQ(before.bottom - before.top, height);
        for (int y = before.top + height * 3 / 5; y <= before.bottom; ++y) {
          EXPECT_FALSE(c.rows[static_cast<std::size_t>(y)]) << "a gap was in reach at " << y;
        }
      }
    }
    // Nothing but gap rows after the last page.
    EXPECT_FALSE(HoldsPanel(c.rows, spans.back().bottom, total));
  }
}

TEST(PlanStripSpans, KeepsEveryPanelThatFitsOnOnePage) {
  struct Strip {
    std::vector<int> panels;
    int gap;
    int pageHeight;
  };
  // Small panels, each gap shorter than the 40 % of a page where a cut may
  // go; and panels of more than half a page, which only fit one to a page.
  const Strip strips[] = {
      {{30, 55, 41, 70, 22, 64, 48, 33, 66, 50, 29, 61, 73, 10}, 7, 200},
      {{1000, 1000, 1000}, 20, 1885},
  };
  for (const Strip& strip : strips) {
  const std::vector<int>& panels = strip.panels;
  const int gap = strip.gap;
  const std::vector<bool> rows = PanelRows(panels, gap);
  const std::vector<StripSpan> spans = PlanStripSpans(rows, strip.pageHeight);
  int top = gap;
  for (int panel : panels) {
    int holding = 0;
    for (const StripSpan& span : spans) {
      if (span.top <= top && top + panel <= span.bottom) ++holding;
      // No page holds only a part of the panel.
      const bool part = span.top < top + panel && span.bottom > top &&
                        (span.top > top || span.bottom < top + panel);
      EXPECT_FALSE(part) << "panel at " << top;
    }
    EXPECT_EQ(holding, 1) << "panel at " << top;
    top += panel + gap;
  }
  }
}

TEST(PlanStripSpans, CutsATallPanelWithTheOverlapRepeated) {
  const int height = 200;
  const std::vector<bool> rows(1000, false);
  const std::vector<StripSpan> spans = PlanStripSpans(rows, height);
  const int step = height - StripOverlap(height);
  // The fewest pages of `step` fresh rows after the first that reach the end.
  const int expected = 1 + (1000 - height + step - 1) / step;
  ASSERT_EQ(static_cast<int>(spans.size()), expected);
  EXPECT_GT(StripOverlap(height), 0);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(spans[i].top, static_cast<int>(i) * step);
  }
  EXPECT_EQ(spans.back().bottom, 1000);
}

TEST(AppendGapRows, TakesRowsWithinTheToleranceInEveryChannelAsGaps) {
  VImage piece(10, 4, 1, 3, 200);
  piece(3, 1, 0, 2) = static_cast<unsigned char>(200 - kGapRowTolerance);  // within
  piece(5, 2, 0, 1) = static_cast<unsigned char>(200 - kGapRowTolerance - 1);  // beyond, in green
  piece(0, 3, 0, 0) = 0;
  std::vector<bool> gaps = {false};
  AppendGapRows(piece, gaps);
  EXPECT_EQ(gaps, (std::vector<bool>{false, true, true, false, false}));
}

}  // namespace
