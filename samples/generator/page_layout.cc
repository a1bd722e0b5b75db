/*
 * Cuts an area into rows and each row into columns with the same weighted split, so that panels
 * and gaps together fill the area exactly. Heights are drawn first, then each row's column count
 * and widths.
 */
#include "samples/generator/page_layout.h"

#include <cmath>
#include <numeric>

namespace {

// Cuts `total` pixels into parts in proportion to random weights, with
// `gap` pixels between neighbours.
std::vector<int> SplitLength(XorshiftRandom& random, int total, int parts, int gap, double minWeight,
                             double maxWeight) {
  std::vector<double> weights(parts);
  for (double& weight : weights) weight = random.Uniform(minWeight, maxWeight);
  const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
  const int usable = total - gap * (parts - 1);
  std::vector<int> lengths(parts);
  int used = 0;
  for (int i = 0; i < parts; ++i) {
    // The last part takes what rounding down left over: 100 pixels in three equally weighted parts
    // with gaps of 9 give 27, 27 and 28.
    lengths[i] = i + 1 == parts ? usable - used : static_cast<int>(usable * weights[i] / sum);
    used += lengths[i];
  }
  return lengths;
}

}  // namespace

int PickRowCount(XorshiftRandom& random) {
  // About one page in ten gets two rows, half get three and the rest four.
  const double pick = random.Uniform();
  if (pick < 0.1) return 2;
  if (pick < 0.6) return 3;
  return 4;
}

std::vector<Rect> LayoutPanels(XorshiftRandom& random, const Rect& area, double unit, int rows) {
  const int rowGap = static_cast<int>(std::lround(16 * unit));
  const int columnGap = static_cast<int>(std::lround(9 * unit));
  std::vector<Rect> panels;
  int y = area.y;
  for (int height : SplitLength(random, area.height, rows, rowGap, 0.7, 1.4)) {
    const double pick = random.Uniform();
    // 30% one panel, 50% two, 20% three.
    const int columns = pick < 0.3 ? 1 : (pick < 0.8 ? 2 : 3);
    int x = area.x;
    for (int width : SplitLength(random, area.width, columns, columnGap, 0.6, 1.5)) {
      panels.push_back(Rect{x, y, width, height});
      x += width + columnGap;
    }
    y += height + rowGap;
  }
  return panels;
}
