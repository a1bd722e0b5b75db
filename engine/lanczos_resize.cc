#include "engine/lanczos_resize.h"

#include <algorithm>
#include <vector>

namespace {

// One output sample along an axis: the source sample it is centred on
// (a missing neighbour of it repeats the nearer sample, as CImg does), and
// the five weights with their divisor (w1 + w2 + w3 + w4: CImg leaves w0
// out of it).
struct LanczosTap {
  int source;
  double w0, w1, w2, w3, w4, divisor;
};

// CImg's walk for an enlargement with boundary 0: positions from 0 to
// from - 1 in steps of (from - 1) / (to - 1).
std::vector<LanczosTap> LanczosTaps(unsigned from, unsigned to) {
  std::vector<LanczosTap> taps;
  taps.reserve(to);
  const double step = to > 1 ? (from - 1.) / (to - 1) : 0;
  double current = 0;
  long source = 0;
  for (unsigned x = 0; x < to; ++x) {
    const double t = current - static_cast<unsigned>(current);
    LanczosTap tap;
    tap.source = static_cast<int>(source);
    tap.w0 = VImage::_cimg_lanczos(static_cast<float>(t + 2));
    tap.w1 = VImage::_cimg_lanczos(static_cast<float>(t + 1));
    tap.w2 = VImage::_cimg_lanczos(static_cast<float>(t));
    tap.w3 = VImage::_cimg_lanczos(static_cast<float>(t - 1));
    tap.w4 = VImage::_cimg_lanczos(static_cast<float>(t - 2));
    tap.divisor = tap.w1 + tap.w2 + tap.w3 + tap.w4;
    taps.push_back(tap);
    const double previous = current;
    current = std::min(from - 1., current + step);
    source += static_cast<long>(static_cast<unsigned>(current)) -
              static_cast<long>(static_cast<unsigned>(previous));
  }
  return taps;
}

unsigned char LanczosSample(const LanczosTap& tap, double v0, double v1, double v2, double v3,
                            double v4) {
  const double value =
      (v0 * tap.w0 + v1 * tap.w1 + v2 * tap.w2 + v3 * tap.w3 + v4 * tap.w4) / tap.divisor;
  // As value < 0 ? 0 : value > 255 ? 255 : value, in a form the compiler
  // turns into two instructions for a pair of samples.
  return static_cast<unsigned char>(std::min(std::max(value, 0.0), 255.0));
}

}  // namespace

// Two neighbouring output samples of a row, side by side: each lane sees
// the operations of LanczosSample in the same order. Truncating first and
// clamping after gives what clamping and then truncating gives.
using Doubles2 = double __attribute__((vector_size(16)));
using Longs2 = long long __attribute__((vector_size(16)));

struct LanczosPair {
  int source[2];
  Doubles2 w0, w1, w2, w3, w4, divisor;
};

std::vector<LanczosPair> PairsOf(const std::vector<LanczosTap>& taps) {
  std::vector<LanczosPair> pairs;
  pairs.reserve(taps.size() / 2);
  for (std::size_t k = 0; k + 1 < taps.size(); k += 2) {
    const LanczosTap& a = taps[k];
    const LanczosTap& b = taps[k + 1];
    pairs.push_back({{a.source, b.source}, Doubles2{a.w0, b.w0}, Doubles2{a.w1, b.w1},
                     Doubles2{a.w2, b.w2}, Doubles2{a.w3, b.w3}, Doubles2{a.w4, b.w4},
                     Doubles2{a.divisor, b.divisor}});
  }
  return pairs;
}

void LanczosPairSamples(const LanczosPair& pair, const double* row, unsigned char* target) {
  const double* a = row + pair.source[0];
  const double* b = row + pair.source[1];
  const Doubles2 value = (Doubles2{a[-2], b[-2]} * pair.w0 + Doubles2{a[-1], b[-1]} * pair.w1 +
                          Doubles2{a[0], b[0]} * pair.w2 + Doubles2{a[1], b[1]} * pair.w3 +
                          Doubles2{a[2], b[2]} * pair.w4) /
                         pair.divisor;
  const Longs2 whole = __builtin_convertvector(value, Longs2);
  for (int k = 0; k < 2; ++k) {
    target[k] = static_cast<unsigned char>(std::clamp<long long>(whole[k], 0, 255));
  }
}

void LanczosAlongRows(const VImage& page, VImage& result) {
  const std::vector<LanczosTap> taps = LanczosTaps(page.width(), result.width());
  const std::vector<LanczosPair> pairs = PairsOf(taps);
  const int width = page.width();
  // Each source sample feeds about five output samples: it is turned into a
  // double once per row, not once per use. Two copies of the edge sample on
  // either side stand for the missing neighbours, which repeat the nearer
  // sample, so that every tap reads five samples.
  std::vector<double> padded(static_cast<std::size_t>(width) + 4);
  for (int c = 0; c < page.spectrum(); ++c) {
    for (int y = 0; y < page.height(); ++y) {
      const unsigned char* source = page.data(0, y, 0, c);
      for (int x = 0; x < width; ++x) padded[x + 2] = source[x];
      padded[0] = padded[1] = padded[2];
      padded[width + 2] = padded[width + 3] = padded[width + 1];
      unsigned char* target = result.data(0, y, 0, c);
      const double* row = padded.data() + 2;
      for (const LanczosPair& pair : pairs) {
        LanczosPairSamples(pair, row, target);
        target += 2;
      }
      if (taps.size() % 2 != 0) {
        const LanczosTap& tap = taps.back();
        const double* at = row + tap.source;
        *target = LanczosSample(tap, at[-2], at[-1], at[0], at[1], at[2]);
      }
    }
  }
}

void LanczosAlongColumns(const VImage& page, VImage& result) {
  const std::vector<LanczosTap> taps = LanczosTaps(page.height(), result.height());
  const int width = page.width();
  const int last = page.height() - 1;
  // Each source row feeds about five output rows: it is turned into doubles
  // once, into a ring that holds the rows the current taps reach (taps move
  // down the page, and reach two rows either side of their centre). A
  // missing neighbour row is the nearer edge row, as with CImg.
  constexpr int kRing = 8;
  std::vector<double> ring(static_cast<std::size_t>(kRing) * width);
  int ring_rows[kRing];
  auto row_of = [&](int c, int y) -> const double* {
    y = std::clamp(y, 0, last);
    double* slot = ring.data() + static_cast<std::size_t>(y % kRing) * width;
    if (ring_rows[y % kRing] != y) {
      const unsigned char* source = page.data(0, y, 0, c);
      for (int x = 0; x < width; ++x) slot[x] = source[x];
      ring_rows[y % kRing] = y;
    }
    return slot;
  };
  for (int c = 0; c < page.spectrum(); ++c) {
    std::fill(ring_rows, ring_rows + kRing, -1);
    int y = 0;
    for (const LanczosTap& tap : taps) {
      const double* r0 = row_of(c, tap.source - 2);
      const double* r1 = row_of(c, tap.source - 1);
      const double* r2 = row_of(c, tap.source);
      const double* r3 = row_of(c, tap.source + 1);
      const double* r4 = row_of(c, tap.source + 2);
      unsigned char* target = result.data(0, y++, 0, c);
      for (int x = 0; x < width; ++x) {
        target[x] = LanczosSample(tap, r0[x], r1[x], r2[x], r3[x], r4[x]);
      }
    }
  }
}
