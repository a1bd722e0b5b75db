#include "engine/page_resize.h"

#include <algorithm>
#include <vector>

#include "engine/page_rotation.h"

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

// Along x: each output sample is sum(sample * weight) / from, in float, then
// truncated to a byte.
void AverageRows(const VImage& page, VImage& result, const std::vector<AverageStep>& steps) {
  const float divisor = static_cast<float>(page.width());
  for (int c = 0; c < page.spectrum(); ++c) {
    for (int y = 0; y < page.height(); ++y) {
      const unsigned char* source = page.data(0, y, 0, c);
      unsigned char* target = result.data(0, y, 0, c);
      float sum = 0;
      for (const AverageStep& step : steps) {
        sum += static_cast<float>(source[step.source]) * step.weight;
        if (step.last) {
          *target++ = static_cast<unsigned char>(sum / divisor);
          sum = 0;
        }
      }
    }
  }
}

// Along y: the same sums, kept for a whole output row at once so that the
// page is read row by row; every output sample still sees the same float
// operations in the same order.
void AverageColumns(const VImage& page, VImage& result, const std::vector<AverageStep>& steps) {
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

// Along y of the turned page, which is along x of `rows`, read from its
// right end: row x of `rows` becomes column x of the result.
void AverageReversedRowsIntoColumns(const VImage& rows, VImage& result,
                                    const std::vector<AverageStep>& steps) {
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

bool ReducesByAveraging(const VImage& page, int width, int height, int interpolation) {
  return !page.is_empty() && page.depth() == 1 && width >= 1 && height >= 1 &&
         width <= page.width() && height <= page.height() &&
         (interpolation == 2 || interpolation == 6);
}

}  // namespace

void TurnAndResizePage(VImage& page, int width, int height, int interpolation) {
  // The turned page is page.height() wide and page.width() high.
  if (!ReducesByAveraging(page, height, width, interpolation)) {
    RotateCounterClockwise(page);
    ResizePage(page, width, height, interpolation);
    return;
  }
  // First pass, along the turned page's rows: down the page's columns.
  if (width < page.height()) {
    VImage shorter(page.width(), width, 1, page.spectrum());
    AverageColumns(page, shorter, AverageSteps(page.height(), width));
    shorter.move_to(page);
  }
  // Second pass, along the turned page's columns: the page's rows from the
  // right, each giving one column of the result.
  if (height < page.width()) {
    VImage result(width, height, 1, page.spectrum());
    AverageReversedRowsIntoColumns(page, result, AverageSteps(page.width(), height));
    result.move_to(page);
  } else {
    RotateCounterClockwise(page);
  }
}

void ResizePage(VImage& page, int width, int height, int interpolation) {
  if (!ReducesByAveraging(page, width, height, interpolation)) {
    page.resize(width, height, 1, -100, interpolation, 0, 0, 0, 0, 0);
    return;
  }
  if (width < page.width()) {
    VImage narrower(width, page.height(), 1, page.spectrum());
    AverageRows(page, narrower, AverageSteps(page.width(), width));
    narrower.move_to(page);
  }
  if (height < page.height()) {
    VImage shorter(width, height, 1, page.spectrum());
    AverageColumns(page, shorter, AverageSteps(page.height(), height));
    shorter.move_to(page);
  }
}
