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

// One output sample of CImg's Lanczos enlargement along an axis: the
// source sample it is centred on, which of its four neighbours exist (a
// missing one repeats the nearer sample, as CImg does), and the five weights
// with their divisor (w1 + w2 + w3 + w4: CImg leaves w0 out of it). The
// weights depend only on the output position, so they are computed once per
// axis instead of once per sample.
struct LanczosTap {
  int source;
  bool left1, left2, right1, right2;
  double w0, w1, w2, w3, w4, divisor;
};

// CImg's walk for an enlargement with boundary 0: positions from 0 to
// from - 1 in steps of (from - 1) / (to - 1).
std::vector<LanczosTap> LanczosTaps(unsigned from, unsigned to) {
  std::vector<LanczosTap> taps;
  taps.reserve(to);
  const double step = to > 1 ? (from - 1.) / (to - 1) : 0;
  const long last = static_cast<long>(from) - 2;
  double current = 0;
  long source = 0;
  for (unsigned x = 0; x < to; ++x) {
    const double t = current - static_cast<unsigned>(current);
    LanczosTap tap;
    tap.source = static_cast<int>(source);
    tap.left1 = source >= 1;
    tap.left2 = source > 1;
    tap.right1 = source <= last;
    tap.right2 = source < last;
    tap.w0 = VImage::_cimg_lanczos(static_cast<float>(t + 2));
    tap.w1 = VImage::_cimg_lanczos(static_cast<float>(t + 1));
    tap.w2 = VImage::_cimg_lanczos(static_cast<float>(t));
    tap.w3 = VImage::_cimg_lanczos(static_cast<float>(t - 1));
    tap.w4 = VImage::_cimg_lanczos(static_cast<float>(t - 2));
    tap.divisor = tap.w1 + tap.w2 + tap.w3 + tap.w4;
    taps.push_back(tap);
    const double previous = current;
    current = std::min(from - 1., current + step);
    source += static_cast<long>(static_cast<unsigned>(current)) - static_cast<long>(static_cast<unsigned>(previous));
  }
  return taps;
}

unsigned char LanczosSample(const LanczosTap& tap, double v0, double v1, double v2, double v3,
                            double v4) {
  const double value = (v0 * tap.w0 + v1 * tap.w1 + v2 * tap.w2 + v3 * tap.w3 + v4 * tap.w4) / tap.divisor;
  return static_cast<unsigned char>(value < 0 ? 0.0 : value > 255 ? 255.0 : value);
}

void LanczosRows(const VImage& page, VImage& result, const std::vector<LanczosTap>& taps) {
  for (int c = 0; c < page.spectrum(); ++c) {
    for (int y = 0; y < page.height(); ++y) {
      const unsigned char* source = page.data(0, y, 0, c);
      unsigned char* target = result.data(0, y, 0, c);
      for (const LanczosTap& tap : taps) {
        const unsigned char* at = source + tap.source;
        const double v2 = at[0];
        const double v1 = tap.left1 ? at[-1] : v2;
        const double v0 = tap.left2 ? at[-2] : v1;
        const double v3 = tap.right1 ? at[1] : v2;
        const double v4 = tap.right2 ? at[2] : v3;
        *target++ = LanczosSample(tap, v0, v1, v2, v3, v4);
      }
    }
  }
}

// Along y, a whole output row at a time from five source rows.
void LanczosColumns(const VImage& page, VImage& result, const std::vector<LanczosTap>& taps) {
  const int width = page.width();
  for (int c = 0; c < page.spectrum(); ++c) {
    int y = 0;
    for (const LanczosTap& tap : taps) {
      const unsigned char* r2 = page.data(0, tap.source, 0, c);
      const unsigned char* r1 = tap.left1 ? r2 - width : r2;
      const unsigned char* r0 = tap.left2 ? r2 - 2 * width : r1;
      const unsigned char* r3 = tap.right1 ? r2 + width : r2;
      const unsigned char* r4 = tap.right2 ? r2 + 2 * width : r3;
      unsigned char* target = result.data(0, y++, 0, c);
      for (int x = 0; x < width; ++x) target[x] = LanczosSample(tap, r0[x], r1[x], r2[x], r3[x], r4[x]);
    }
  }
}

// Enlarging with Lanczos along each axis that grows; CImg hands a page one
// sample wide or high to its nearest-neighbour code instead.
bool EnlargesByLanczos(const VImage& page, int width, int height, int interpolation) {
  return interpolation == 6 && !page.is_empty() && page.depth() == 1 && width >= page.width() &&
         height >= page.height() && (width > page.width() || height > page.height()) &&
         page.width() > 1 && page.height() > 1;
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
  if (EnlargesByLanczos(page, width, height, interpolation)) {
    if (width > page.width()) {
      VImage wider(width, page.height(), 1, page.spectrum());
      LanczosRows(page, wider, LanczosTaps(page.width(), width));
      wider.move_to(page);
    }
    if (height > page.height()) {
      VImage taller(width, height, 1, page.spectrum());
      LanczosColumns(page, taller, LanczosTaps(page.height(), height));
      taller.move_to(page);
    }
    return;
  }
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
