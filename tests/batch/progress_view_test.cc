#include "batch/progress_view.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressView, ShowsHalfTheCountWhileCrushingAndTheWholeOtherwise) {
  struct Case {
    int processed, images;
    bool crushing;
    int bar, shown;
    const char* label;
  };
  const Case cases[] = {
      {0, 12, false, 0, 0, "0/12"},   {12, 12, false, 12, 12, "12/12"},
      {10, 10, true, 10, 5, "5/10"},  {20, 10, true, 20, 10, "10/10"},
      {7, 10, true, 7, 3, "3/10"},    {0, 0, false, 0, 0, "0/0"},
  };
  for (const Case& c : cases) {
    const ProgressView view = MakeProgressView(c.processed, c.images, c.crushing);
    EXPECT_EQ(view.barPosition, c.bar);
    EXPECT_EQ(view.shownDone, c.shown);
    EXPECT_EQ(view.total, c.images);
    EXPECT_EQ(view.label, c.label);
  }
  EXPECT_EQ(ProgressRange(12, false), 12);
  EXPECT_EQ(ProgressRange(12, true), 24);
}

}  // namespace
