#include "engine/tonal_levels.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPaperPeakFloor = 168;
constexpr int kLowestWhitePoint = 160;
constexpr int kInkPeakCeiling = 104;
constexpr double kSpeckShare = 0.005;
constexpr int kPeakWindow = 16;
constexpr int kSurroundWindow = 48;
constexpr double kPaperShare = 0.10;
constexpr double kPaperProminence = 0.6;
constexpr double kInkShare = 0.005;
constexpr int kFootReach = 16;
constexpr unsigned long kFootFraction = 8;  // a foot is where the count falls below peak / 8
constexpr int kNarrowestStretch = 85;

unsigned long CountBetween(const GrayHistogram& histogram, int low, int high) {
  unsigned long total = 0;
  for (int value = std::max(low, 0); value <= std::min(high, 255); ++value) {
    total += histogram[value];
  }
  return total;
}

// The value where the peak's flank, walked in `step`'s direction, falls
// below an eighth of the peak's count, within the reach and `limit`; nothing
// when the flank is still that high at the end of the reach.
std::optional<int> FootOf(const GrayHistogram& histogram, int peak, int step, int limit) {
  const unsigned long floor = histogram[peak] / kFootFraction;
  int foot = peak;
  for (int walked = 0; walked < kFootReach; ++walked) {
    const int next = foot + step;
    if (next < 0 || next > 255 || (step < 0 ? next < limit : next > limit)) return foot;
    if (histogram[next] < floor || histogram[next] == 0) return foot;
    foot = next;
  }
  return std::nullopt;
}

// The first value at which the darkest `share` of the page is reached.
int DarkestShareEnd(const GrayHistogram& histogram, unsigned long pixels, double share) {
  unsigned long total = 0;
  for (int value = 0; value < 255; ++value) {
    total += histogram[value];
    if (total >= share * pixels) return value;
  }
  return 255;
}

// Each count averaged with its 4 neighbours on either side: a scan's dark
// values are spread thin, and their counts rise and fall from one value to
// the next, which would stop a climb or a foot's walk by chance.
GrayHistogram Smoothed(const GrayHistogram& histogram) {
  GrayHistogram smooth{};
  for (int value = 0; value < 256; ++value) {
    const int low = std::max(value - 4, 0), high = std::min(value + 4, 255);
    smooth[value] = CountBetween(histogram, low, high) / static_cast<unsigned long>(high - low + 1);
  }
  return smooth;
}

// The darkest cluster's peak: the mode of the 16 values from the end of the
// darkest specks, climbed on while the counts rise.
int InkPeakOf(const GrayHistogram& histogram, const GrayHistogram& smooth, unsigned long pixels) {
  const int start = std::min(DarkestShareEnd(histogram, pixels, kSpeckShare), kInkPeakCeiling);
  int ink = start;
  for (int value = start; value <= std::min(start + kPeakWindow, kInkPeakCeiling); ++value) {
    if (smooth[value] > smooth[ink]) ink = value;
  }
  while (ink < kInkPeakCeiling && smooth[ink + 1] > smooth[ink]) ++ink;
  return ink;
}

unsigned long PixelsOf(const GrayHistogram& histogram) {
  unsigned long pixels = 0;
  for (unsigned long count : histogram) pixels += count;
  return pixels;
}

}  // namespace

GrayHistogram HistogramOf(const VImage& gray) {
  // Paper is long runs of one value: counted into one table, each count
  // would wait for the one before. Four tables in turn keep four apart.
  std::array<std::array<unsigned long, 256>, 4> parts{};
  const std::size_t pixels = static_cast<std::size_t>(gray.width()) * gray.height();
  const unsigned char* sample = gray.data();
  std::size_t i = 0;
  for (; i + 4 <= pixels; i += 4) {
    ++parts[0][sample[i]];
    ++parts[1][sample[i + 1]];
    ++parts[2][sample[i + 2]];
    ++parts[3][sample[i + 3]];
  }
  for (; i < pixels; ++i) ++parts[0][sample[i]];
  GrayHistogram histogram{};
  for (int value = 0; value < 256; ++value) {
    histogram[value] = parts[0][value] + parts[1][value] + parts[2][value] + parts[3][value];
  }
  return histogram;
}

std::optional<LevelPoints> FindLevelPoints(const GrayHistogram& histogram, const GrayHistogram& shown) {
  const unsigned long pixels = PixelsOf(histogram);
  const unsigned long shown_pixels = PixelsOf(shown);
  if (pixels == 0 || shown_pixels == 0) return std::nullopt;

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
  // The paper's noise reaches further than a foot's walk on a worn page;
  // whitening a little more of it is harmless, so the reach ends the walk.
  points.white = FootOf(histogram, paper, -1, kLowestWhitePoint).value_or(paper - kFootReach);

  const GrayHistogram smooth = Smoothed(shown);
  const int ink = InkPeakOf(shown, smooth, shown_pixels);
  const unsigned long around_ink =
      CountBetween(shown, ink - kPeakWindow, std::min(ink + kPeakWindow, kInkPeakCeiling));
  if (smooth[ink] > 0 && around_ink >= kInkShare * shown_pixels) {
    points.black = FootOf(smooth, ink, +1, kInkPeakCeiling + kFootReach).value_or(ink);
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
