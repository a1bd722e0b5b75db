#include "platform/window_placement.h"

#include <gtest/gtest.h>

// On a 1280 x 1024 screen, a 520 x 470 window and fields to keep in sight:
// the first side with room, or nothing.
TEST(PlaceClearOf, TakesTheFirstSideWithRoomAndNeverCoversTheFields) {
  const QRect screen(0, 0, 1280, 1024);
  const QSize size(520, 470);
  const struct {
    QRect fields;
    bool placed;
    const char* side;
  } cases[] = {
      {{600, 300, 160, 60}, true, "below"},
      {{600, 700, 160, 60}, true, "above"},
      {{100, 400, 160, 200}, true, "right"},
      {{1000, 400, 160, 200}, true, "left"},
      {{500, 300, 300, 500}, false, "nowhere: tall fields in the middle"},
  };
  for (const auto& c : cases) {
    const auto place = PlaceClearOf(size, c.fields, screen);
    ASSERT_EQ(place.has_value(), c.placed) << c.side;
    if (!place) continue;
    const QRect window(*place, size);
    EXPECT_TRUE(screen.contains(window)) << c.side;
    EXPECT_FALSE(window.intersects(c.fields)) << c.side;
  }
  const auto below = PlaceClearOf(size, cases[0].fields, screen);
  EXPECT_GT(below->y(), cases[0].fields.bottom());
  const auto left = PlaceClearOf(size, cases[3].fields, screen);
  EXPECT_LT(left->x() + size.width(), cases[3].fields.left());
}
