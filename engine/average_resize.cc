#include "engine/average_resize.h"

#include <algorithm>
#include <cstring>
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

// One row's moving average.
void AverageRow(const float* samples, unsigned char* target, const std::vector<AverageStep>& steps,
                float divisor) {
  float sum = 0;
  for (const AverageStep& step : steps) {
    sum += samples[step.source] * step.weight;
    if (step.last) {
      *target++ = static_cast<unsigned char>(sum / divisor);
      sum = 0;
    }
  }
}

// Eight rows side by side: each sum is a chain of dependent additions, and
// the rows' chains, four to a vector, overlap. Each lane sees the same float
// operations in the same order as AverageRow, and truncates as it does.
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int __attribute__((vector_size(16)));
constexpr int kBlock = 8;

void AverageRowBlock(const float* samples, unsigned char* const* targets,
                     const std::vector<AverageStep>& steps, float divisor) {
  Floats4 low = {}, high = {};
  int t = 0;
  for (const AverageStep& step : steps) {
    Floats4 first, second;
    const float* column = samples + static_cast<std::size_t>(step.source) * kBlock;
    std::memcpy(&first, column, sizeof first);
    std::memcpy(&second, column + 4, sizeof second);
    low += first * step.weight;
    high += second * step.weight;
    if (step.last) {
      const Ints4 low_values = __builtin_convertvector(low / divisor, Ints4);
      const Ints4 high_values = __builtin_convertvector(high / divisor, Ints4);
      for (int r = 0; r < 4; ++r) {
        targets[r][t] = static_cast<unsigned char>(low_values[r]);
        targets[r + 4][t] = static_cast<unsigned char>(high_values[r]);
      }
      low = Floats4{};
      high = Floats4{};
      ++t;
    }
  }
}

// The kRows rows' samples as floats, interleaved: the samples of one column
// side by side, which the block's sums take at once. Each sample is
// converted once, not once per step that reads it.
template <int kRows>
void InterleaveRows(const unsigned char* const* sources, int width, std::vector<float>& samples) {
  for (int x = 0; x < width; ++x) {
    for (int r = 0; r < kRows; ++r) {
      samples[static_cast<std::size_t>(x) * kRows + r] = sources[r][x];
    }
  }
}

void AverageAlongRows(const VImage& page, VImage& result) {
  const std::vector<AverageStep> steps = AverageSteps(page.width(), result.width());
  const float divisor = static_cast<float>(page.width());
  std::vector<float> samples(static_cast<std::size_t>(page.width()) * kBlock);
  for (int c = 0; c < page.spectrum(); ++c) {
    int y = 0;
    for (; y + kBlock <= page.height(); y += kBlock) {
      const unsigned char* sources[kBlock];
      unsigned char* targets[kBlock];
      for (int r = 0; r < kBlock; ++r) {
        sources[r] = page.data(0, y + r, 0, c);
        targets[r] = result.data(0, y + r, 0, c);
      }
      InterleaveRows<kBlock>(sources, page.width(), samples);
      AverageRowBlock(samples.data(), targets, steps, divisor);
    }
    for (; y < page.height(); ++y) {
      const unsigned char* source = page.data(0, y, 0, c);
      InterleaveRows<1>(&source, page.width(), samples);
      AverageRow(samples.data(), result.data(0, y, 0, c), steps, divisor);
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
