#include "engine/average_resize.h"

#include <algorithm>
#include <vector>

namespace {

// One step of CImg's moving average along an axis of `from` samples into
// `to` samples: source sample `source` weighs `weight` in the current output
// sample, and `last` closes that output sample.
struct AverageStep {
  int source;
  float weight;
  bool last;
};

// The walk of CImg's loop
//   for (a = from*to, b = from, c = to, s = 0, t = 0; a; ) { d = min(b, c); ... }
// which does not depend on the row or column it is applied to.
std::vector<AverageStep> AverageSteps(unsigned from, unsigned to) {
  std::vector<AverageStep> steps;
  steps.reserve(from + to);
  unsigned long long a = static_cast<unsigned long long>(from) * to;
  unsigned b = from, c = to, s = 0;
  while (a) {
    const unsigned d = std::min(b, c);
    a -= d;
    b -= d;
    c -= d;
    steps.push_back({static_cast<int>(s), static_cast<float>(d), b == 0});
    if (!b) b = from;
    if (!c) {
      ++s;
      c = to;
    }
  }
  return steps;
}

}  // namespace

// Each sum is a chain of dependent additions; summing kRows rows side by
// side gives the processor independent chains to overlap. Every row's sums
// still see the same operations in the same order.
template <int kRows>
void AverageRowBlock(const unsigned char* const* sources, unsigned char* const* targets,
                     const std::vector<AverageStep>& steps, float divisor) {
  float sums[kRows] = {};
  int t = 0;
  for (const AverageStep& step : steps) {
    for (int r = 0; r < kRows; ++r) sums[r] += static_cast<float>(sources[r][step.source]) * step.weight;
    if (step.last) {
      for (int r = 0; r < kRows; ++r) {
        targets[r][t] = static_cast<unsigned char>(sums[r] / divisor);
        sums[r] = 0;
      }
      ++t;
    }
  }
}

void AverageAlongRows(const VImage& page, VImage& result) {
  const std::vector<AverageStep> steps = AverageSteps(page.width(), result.width());
  const float divisor = static_cast<float>(page.width());
  constexpr int kBlock = 8;
  for (int c = 0; c < page.spectrum(); ++c) {
    int y = 0;
    for (; y + kBlock <= page.height(); y += kBlock) {
      const unsigned char* sources[kBlock];
      unsigned char* targets[kBlock];
      for (int r = 0; r < kBlock; ++r) {
        sources[r] = page.data(0, y + r, 0, c);
        targets[r] = result.data(0, y + r, 0, c);
      }
      AverageRowBlock<kBlock>(sources, targets, steps, divisor);
    }
    for (; y < page.height(); ++y) {
      const unsigned char* source = page.data(0, y, 0, c);
      unsigned char* target = result.data(0, y, 0, c);
      AverageRowBlock<1>(&source, &target, steps, divisor);
    }
  }
}

// The sums are kept for a whole output row at once; every output sample
// still sees the same float operations in the same order.
void AverageAlongColumns(const VImage& page, VImage& result) {
  const std::vector<AverageStep> steps = AverageSteps(page.height(), result.height());
  const int width = page.width();
  const float divisor = static_cast<float>(page.height());
  std::vector<float> sums(width, 0.0f);
  for (int c = 0; c < page.spectrum(); ++c) {
    int y = 0;
    for (const AverageStep& step : steps) {
      const unsigned char* source = page.data(0, step.source, 0, c);
      for (int x = 0; x < width; ++x) sums[x] += static_cast<float>(source[x]) * step.weight;
      if (step.last) {
        unsigned char* target = result.data(0, y++, 0, c);
        for (int x = 0; x < width; ++x) {
          target[x] = static_cast<unsigned char>(sums[x] / divisor);
          sums[x] = 0;
        }
      }
    }
  }
}

void AverageReversedRowsIntoColumns(const VImage& rows, VImage& result) {
  const std::vector<AverageStep> steps = AverageSteps(rows.width(), result.height());
  const int last = rows.width() - 1;
  const float divisor = static_cast<float>(rows.width());
  for (int c = 0; c < rows.spectrum(); ++c) {
    for (int x = 0; x < rows.height(); ++x) {
      const unsigned char* source = rows.data(0, x, 0, c);
      int t = 0;
      float sum = 0;
      for (const AverageStep& step : steps) {
        sum += static_cast<float>(source[last - step.source]) * step.weight;
        if (step.last) {
          result(x, t++, 0, c) = static_cast<unsigned char>(sum / divisor);
          sum = 0;
        }
      }
    }
  }
}
