#include "engine/quantize.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// The palette level nearest to value by squared difference, computed in
// float exactly as the dithering has always done: which level wins near a
// midpoint depends on this rounding.
unsigned char NearestLevel(const unsigned char* levels, int count, float value) {
  float best_distance = std::numeric_limits<float>::max();
  unsigned char best = levels[0];
  for (int i = 0; i < count; ++i) {
    const float difference = static_cast<float>(levels[i]) - value;
    const float distance = difference * difference;
    if (distance < best_distance) {
      best_distance = distance;
      best = levels[i];
    }
  }
  return best;
}

void MapWithoutDither(const VImage& page, const unsigned char* levels, int count, VImage& result) {
  // With only 256 possible inputs, one lookup table serves the whole page.
  unsigned char table[256];
  for (int v = 0; v < 256; ++v) table[v] = NearestLevel(levels, count, static_cast<float>(v));
  const unsigned char* source = page.data();
  unsigned char* target = result.data();
  const std::size_t samples = page.size();
  for (std::size_t i = 0; i < samples; ++i) target[i] = table[source[i]];
}

void MapWithDither(const VImage& page, const unsigned char* levels, int count, VImage& result) {
  const int width = page.width();
  const int height = page.height();
  float low = page.min();
  float high = page.max();
  if (low == high) {
    low = 0;
    high = 255;
  }
  const float weight = 1.0f / 16;  // full-strength dithering

  // Two rows of working values, each with a spare cell either side so that
  // the error of an edge pixel has somewhere harmless to go.
  std::vector<float> current(width + 2, 0.0f), next(width + 2, 0.0f);
  for (int x = 0; x < width; ++x) current[x + 1] = page(x, 0);

  for (int y = 0; y < height; ++y) {
    if (y + 1 < height) {
      const unsigned char* below = page.data(0, y + 1);
      for (int x = 0; x < width; ++x) next[x + 1] = below[x];
    }
    unsigned char* target = result.data(0, y);
    float* here = current.data() + 1;
    float* under = next.data() + 1;
    for (int x = 0; x < width; ++x) {
      const float value = std::min(std::max(here[x], low), high);
      const unsigned char level = NearestLevel(levels, count, value);
      const float error = (value - static_cast<float>(level)) * weight;
      here[x + 1] += 7 * error;
      under[x - 1] += 3 * error;
      under[x] += 5 * error;
      under[x + 1] += error;
      target[x] = level;
    }
    std::swap(current, next);
  }
}

}  // namespace

VImage QuantizeToPalette(const VImage& page, const VImage& palette, bool dither) {
  if (palette.is_empty() || palette.spectrum() != 1) {
    throw std::invalid_argument("the gray-level table is empty");
  }
  if (page.spectrum() != 1) throw std::invalid_argument("only a one-channel page can be mapped to gray levels");
  VImage result(page.width(), page.height(), 1, 1);
  if (page.is_empty()) return result;
  const int count = static_cast<int>(palette.size());
  if (dither) {
    MapWithDither(page, palette.data(), count, result);
  } else {
    MapWithoutDither(page, palette.data(), count, result);
  }
  return result;
}
