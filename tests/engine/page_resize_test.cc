#include "engine/page_resize.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/page_rotation.h"
#include "engine_test_support.h"

namespace {

struct ResizeCase {
  int width, height, channels;
  int new_width, new_height;
  int interpolation;
};

// Reductions by one sample and down to one, one axis only, odd ratios,
// enlargements from two samples, a one-sample axis (CImg's nearest-neighbour
// path), several channels, and methods the engine leaves to CImg.
const std::vector<ResizeCase> kCases = {
    {100, 80, 1, 99, 79, 6},   {100, 80, 1, 1, 1, 6},    {100, 80, 1, 37, 80, 6},
    {100, 80, 1, 100, 13, 6},  {1000, 7, 1, 999, 3, 6},  {7, 1000, 2, 3, 999, 2},
    {64, 48, 3, 21, 16, 2},    {2, 2, 1, 9, 9, 6},       {3, 5, 1, 3, 11, 6},
    {45, 61, 4, 587, 798, 6},  {1, 30, 1, 20, 600, 6},   {30, 1, 1, 600, 20, 6},
    {50, 40, 1, 23, 17, 3},    {50, 40, 1, 230, 170, 5}, {50, 40, 3, 100, 80, 1},
};

TEST(ResizePage, GivesTheLibrarysSamples) {
  unsigned seed = 1;
  for (const ResizeCase& c : kCases) {
    const VImage page = NoisePage(c.width, c.height, c.channels, seed++);
    VImage ours = page;
    ResizePage(ours, c.new_width, c.new_height, c.interpolation);
    EXPECT_EQ(ours,
              page.get_resize(c.new_width, c.new_height, 1, -100, c.interpolation, 0, 0, 0, 0, 0))
        << c.width << " x " << c.height << " -> " << c.new_width << " x " << c.new_height
        << " with " << c.interpolation;
  }
}

TEST(TurnAndResizePage, GivesTheLibrarysTurnedAndScaledSamples) {
  unsigned seed = 50;
  for (const ResizeCase& c : kCases) {
    // The sizes are those of the turned page.
    const VImage page = NoisePage(c.height, c.width, c.channels, seed++);
    VImage ours = page;
    TurnAndResizePage(ours, c.new_width, c.new_height, c.interpolation);
    EXPECT_EQ(ours, page.get_rotate(-90).get_resize(c.new_width, c.new_height, 1, -100,
                                                    c.interpolation, 0, 0, 0, 0, 0))
        << c.height << " x " << c.width << " turned -> " << c.new_width << " x " << c.new_height
        << " with " << c.interpolation;
  }
}

TEST(RotateCounterClockwise, GivesTheLibrarysQuarterTurn) {
  // Sizes around the copy's 64-sample tiles.
  const std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 5}, {5, 1}, {64, 64}, {65, 130}, {200, 3}};
  for (const auto& size : sizes) {
    const VImage page = NoisePage(size.first, size.second, 2, size.first * 7 + size.second);
    VImage ours = page;
    RotateCounterClockwise(ours);
    EXPECT_EQ(ours, page.get_rotate(-90)) << size.first << " x " << size.second;
  }
}

}  // namespace
