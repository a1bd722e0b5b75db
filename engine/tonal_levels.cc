#include "engine/tonal_levels.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPaperPeakFloor = 168;
constexpr int kLowestWhitePoint = 160;
constexpr int kInkPeakCeiling = 80;
constexpr int kPeakWindow = 16;
constexpr int kSurroundWindow = 48;
constexpr double kPaperShare = 0.10;
constexpr double kPaperProminence = 0.6;
constexpr double kInkShare = 0.005;
constexpr int kFootReach = 16;
constexpr unsigned long kFootFraction = 8;  // a foot is where the count falls below peak / 8
constexpr int kNarrowestStretch = 128;

unsigned long CountBetween(const GrayHistogram& histogram, int low, int high) {
  unsigned long total = 0;
  for (int value = std::max(low, 0); value <= std::min(high, 255); ++value) {
    total += histogram[value];
  }
  return total;
}

// The value where the peak's flank, walked in `step`'s direction, falls
// below an eighth of the peak's count; within `reach` and `limit`.
int FootOf(const GrayHistogram& histogram, int peak, int step, int limit) {
  const unsigned long floor = histogram[peak] / kFootFraction;
  int foot = peak;
  for (int walked = 0; walked < kFootReach; ++walked) {
    const int next = foot + step;
    if (next < 0 || next > 255 || (step < 0 ? next < limit : next > limit)) break;
    if (histogram[next] < floor || histogram[next] == 0) break;
    foot = next;
  }
  return foot;
}

}  // namespace

GrayHistogram HistogramOf(const VImage& gray) {
  GrayHistogram histogram{};
  const std::size_t pixels = static_cast<std::size_t>(gray.width()) * gray.height();
  const unsigned char* sample = gray.data();
  for (std::size_t i = 0; i < pixels; ++i) ++histogram[sample[i]];
  return histogram;
}

std::optional<LevelPoints> FindLevelPoints(const GrayHistogram& histogram) {
  unsigned long pixels = 0;
  for (unsigned long count : histogram) pixels += count;
  if (pixels == 0) return std::nullopt;

  int paper = 255;
  for (int value = 255; value >= kPaperPeakFloor; --value) {
    if (histogram[value] > histogram[paper]) paper = value;
  }
  const unsigned long around_paper = CountBetween(histogram, paper - kPeakWindow, paper + kPeakWindow);
  const unsigned long surroundings =
      CountBetween(histogram, paper - kSurroundWindow, paper + kSurroundWindow);
  if (histogram[paper] == 0 || around_paper < kPaperShare * pixels ||
      around_paper < kPaperProminence * surroundings) {
    return std::nullopt;
  }

  LevelPoints points;
  points.white = FootOf(histogram, paper, -1, kLowestWhitePoint);

  int ink = 0;
  for (int value = 0; value <= kInkPeakCeiling; ++value) {
    if (histogram[value] > histogram[ink]) ink = value;
  }
  const unsigned long around_ink =
      CountBetween(histogram, ink - kPeakWindow, std::min(ink + kPeakWindow, kInkPeakCeiling));
  if (histogram[ink] > 0 && around_ink >= kInkShare * pixels) {
    points.black = FootOf(histogram, ink, +1, kInkPeakCeiling);
  }
  points.black = std::max(0, std::min(points.black, points.white - kNarrowestStretch));
  return points;
}

ToneTable LevelsToneTable(const LevelPoints& points) {
  ToneTable table{};
  const double span = points.white - points.black;
  for (int value = 0; value < 256; ++value) {
    if (value <= points.black) {
      table[value] = 0;
    } else if (value >= points.white) {
      table[value] = 255;
    } else {
      table[value] = static_cast<unsigned char>(std::lround((value - points.black) * 255.0 / span));
    }
  }
  return table;
}
