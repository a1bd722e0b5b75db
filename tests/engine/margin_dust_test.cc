/*
 * Checks on synthetic 400 x 400 maps which small marks ClearDust removes and which it keeps. A map
 * has one byte per pixel, row by row, with the mark held in a single bit. The first test draws
 * each case from squares and looks at whether its first mark survives; the second also passes a
 * rectangle to leave alone. Squares are drawn without bounds checks, so they must lie on the page.
 */
#include "engine/margin_dust.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kSide = 400;
constexpr unsigned char kMarked = 1;
constexpr unsigned char kOther = 2;  // another bit of the map, never touched

struct Square {
  int x, y, side;
};

struct DustCase {
  std::string what;
  std::vector<Square> marks;
  bool cleared;  // whether the first mark goes
};

// Dots(20, 300, 14, 0, 20, 2) ends at x = 20 + 19 * 14 = 286. The side must be 2 or more here,
// since the drawing loop turns 1 into a long line.
std::vector<Square> Dots(int x0, int y0, int dx, int dy, int count, int side) {
  std::vector<Square> dots;
  for (int k = 0; k < count; ++k) dots.push_back({x0 + k * dx, y0 + k * dy, side});
  return dots;
}

// The marks of a stay in front, so its first one is still the mark whose fate is checked.
std::vector<Square> Joined(std::vector<Square> a, const std::vector<Square>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// On a 400 x 400 page: specks up to 8 pixels across and 24 in area, a reach
// of 6 pixels, 18 in line.
TEST(DustSpecks, OnlySpecksLyingAloneAreDust) {
  const DustLimits limits = DustLimitsFor(kSide, kSide);
  // The cases are laid out around these numbers, so the test stops if they change: the 5 x 5 blob
  // is within 8 across, but its area of 25 is one over the limit.
  ASSERT_EQ(limits.across, 8);
  ASSERT_EQ(limits.area, 24);
  ASSERT_EQ(limits.reach, 6);
  // In the dotted row, 2-pixel dots 14 apart leave 12 clear pixels between them: beyond the reach
  // of 6, within the 18 in line. Twenty such dots stay, five go.
  const std::vector<DustCase> cases = {
      {"a speck alone", {{100, 100, 3}}, true},
      {"two specks that overlap", {{100, 100, 3}, {102, 102, 3}}, true},
      {"two specks close together", {{100, 100, 3}, {106, 100, 3}}, true},
      {"three specks close together", {{100, 100, 2}, {106, 100, 2}, {100, 106, 2}}, true},
      {"four specks close together", {{100, 100, 2}, {106, 100, 2}, {100, 106, 2}, {106, 106, 2}}, false},
      {"a speck beside a line", {{204, 100, 3}, {200, 50, 1}}, false},
      {"a speck out of a line's reach", {{210, 100, 3}, {200, 50, 1}}, true},
      {"a blob larger than a speck", {{100, 100, 5}}, false},
      {"a dot of a dotted row", Dots(20, 300, 14, 0, 20, 2), false},
      {"a dot of a dotted column", Dots(300, 20, 0, 14, 20, 3), false},
      {"a dot of five in a row", Dots(20, 300, 14, 0, 5, 2), true},
      {"a dot of a screentone", Joined(Dots(50, 50, 4, 0, 10, 2), Dots(50, 54, 4, 0, 10, 2)), false},
  };
  for (const DustCase& c : cases) {
    std::vector<unsigned char> map(kSide * kSide, kOther);
    for (const Square& mark : c.marks) {
      // A side of 1 is a line 300 pixels long.
      const int height = mark.side == 1 ? 300 : mark.side;
      for (int y = mark.y; y < mark.y + height; ++y) {
        for (int x = mark.x; x < mark.x + mark.side; ++x) map[y * kSide + x] |= kMarked;
      }
    }
    const std::vector<unsigned char> before = map;
    ClearDust(map, kSide, kSide, kMarked, limits);
    const Square& first = c.marks.front();
    EXPECT_EQ(map[first.y * kSide + first.x], c.cleared ? kOther : kOther | kMarked) << c.what;
    // A pixel newly marked would rise from 2 to 3 and fail the second check; a lost neighbouring
    // bit fails the first.
    for (std::size_t k = 0; k < map.size(); ++k) {
      ASSERT_EQ(map[k] & kOther, kOther) << c.what;
      ASSERT_LE(map[k], before[k]) << c.what << ": nothing is marked that was not";
    }
  }
}

// A part of the page left alone keeps its specks, and the specks outside
// it are judged as if it were blank.
TEST(DustSpecks, WhatLiesInTheAreaLeftAloneStays) {
  const DustLimits limits = DustLimitsFor(kSide, kSide);
  std::vector<unsigned char> map(kSide * kSide, 0);
  for (const Square& speck : {Square{200, 200, 3}, Square{40, 40, 3}}) {
    for (int y = speck.y; y < speck.y + speck.side; ++y) {
      for (int x = speck.x; x < speck.x + speck.side; ++x) map[y * kSide + x] = kMarked;
    }
  }
  // Both specks are alike and far from any other mark, so only the rectangle can explain why one
  // stays.
  ClearDust(map, kSide, kSide, kMarked, limits, {150, 150, 250, 250});
  EXPECT_EQ(map[200 * kSide + 200], kMarked);
  EXPECT_EQ(map[40 * kSide + 40], 0);
}

}  // namespace
