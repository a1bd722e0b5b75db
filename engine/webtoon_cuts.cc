#include "engine/webtoon_cuts.h"

#include <algorithm>
#include <cstddef>

void AppendGapRows(const VImage& piece, std::vector<bool>& gaps) {
  const int width = piece.width();
  for (int y = 0; y < piece.height(); ++y) {
    bool uniform = true;
    for (int c = 0; c < piece.spectrum() && uniform; ++c) {
      const unsigned char* row = piece.data(0, y, 0, c);
      const auto [low, high] = std::minmax_element(row, row + width);
      uniform = *high - *low <= kGapRowTolerance;
    }
    gaps.push_back(uniform);
  }
}

int StripOverlap(int pageHeight) { return std::max(0, (pageHeight + 10) / 20); }

std::vector<StripSpan> PlanStripSpans(const std::vector<bool>& gaps, int pageHeight) {
  const int total = static_cast<int>(gaps.size());
  const int height = std::max(1, pageHeight);
  // At least one row, so a page always holds something and the walk moves on.
  const int shortest = std::max(1, (height * 3 + 4) / 5);
  const int overlap = std::min(StripOverlap(height), height - 1);
  auto gap = [&gaps](int y) { return static_cast<bool>(gaps[static_cast<std::size_t>(y)]); };

  std::vector<StripSpan> spans;
  int top = 0;
  while (total - top > height) {
    const int lowest = top + shortest;  // the cut: the next span's first row
    const int highest = top + height;   // < total
    int found = highest;
    int floor = lowest;
    while (found >= lowest && !gap(found)) --found;
    if (found < lowest) {
      // No gap in the page's last 40 %: a shorter page still beats a cut
      // through a panel that would fit the next one. The nearest gap above,
      // when some drawing lies between it and the top.
      int drawing = top;
      while (drawing < highest && gap(drawing)) ++drawing;
      found = lowest - 1;
      while (found > drawing && !gap(found)) --found;
      if (found <= drawing) {
        spans.push_back({top, highest});
        top = highest - overlap;
        continue;
      }
      floor = drawing + 1;
    }
    int first = found;
    while (first > 0 && gap(first - 1)) --first;
    int last = found;
    while (last + 1 < total && gap(last + 1)) ++last;
    first = std::max(first, floor);
    last = std::min(last, highest);
    const int cut = first + (last - first + 1) / 2;
    spans.push_back({top, cut});
    top = cut;
  }
  bool onlyGaps = true;
  for (int y = top; y < total && onlyGaps; ++y) onlyGaps = gap(y);
  if (top < total && (!onlyGaps || spans.empty())) spans.push_back({top, total});
  return spans;
}
