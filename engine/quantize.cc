#include "engine/quantize.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// NearestLevel for the dithered values, without a pass over the palette.
//
// Differences to the levels below a value grow with the distance, and so do
// their rounded squares (levels lie at least 1 apart, far beyond float
// rounding at these magnitudes); the same holds above. So only the nearest
// level at or below the value and the nearest level above it can win. For a
// value v in [k, k + 1) these are the same two levels for every v, and as v
// grows the rounded distance to the lower one never shrinks while the one to
// the upper never grows: NearestLevel's choice is the lower level up to a
// threshold, then (only where the two rounded distances are equal) the one
// earlier in the palette, then the upper level. The thresholds are found
// once per palette by bisecting the floats of [k, k + 1), evaluating the
// very same float expressions as NearestLevel.
class LevelChooser {
 public:
  LevelChooser(const unsigned char* levels, int count) {
    int first[256];
    std::fill(first, first + 256, -1);
    for (int i = count - 1; i >= 0; --i) first[levels[i]] = i;
    int below[256], above[256];
    for (int k = 0, last = -1; k < 256; ++k) {
      if (first[k] >= 0) last = k;
      below[k] = last;
    }
    for (int k = 255, next = -1; k >= 0; --k) {
      above[k] = next;
      if (first[k] >= 0) next = k;
    }
    for (int k = 0; k < 256; ++k) {
      if (above[k] < 0 || below[k] < 0) {
        const float only = static_cast<float>(above[k] < 0 ? below[k] : above[k]);
        lower_until_[k] = tie_until_[k] = std::numeric_limits<float>::infinity();
        lower_[k] = tie_[k] = upper_[k] = only;
        continue;
      }
      const float lower = static_cast<float>(below[k]);
      const float upper = static_cast<float>(above[k]);
      lower_until_[k] =
          FirstValueWhere(k, [=](float v) { return !(Distance(lower, v) < Distance(upper, v)); });
      tie_until_[k] =
          FirstValueWhere(k, [=](float v) { return Distance(upper, v) < Distance(lower, v); });
      lower_[k] = lower;
      tie_[k] = first[below[k]] < first[above[k]] ? lower : upper;
      upper_[k] = upper;
    }
  }

  // The level for value, which lies in 0..255. One array per field, and a
  // 64-bit index: the lookups need no arithmetic beyond the conversion.
  float Choose(float value) const {
    const auto k = static_cast<std::ptrdiff_t>(value);
    return value < lower_until_[k] ? lower_[k] : value < tie_until_[k] ? tie_[k] : upper_[k];
  }

 private:

  static float Distance(float level, float value) {
    const float difference = level - value;
    return difference * difference;
  }

  // The smallest float v in [k, k + 1) for which holds(v), or k + 1 when
  // there is none; holds must be false and then true as v grows.
  template <typename Predicate>
  static float FirstValueWhere(int k, Predicate holds) {
    std::uint32_t low = Bits(static_cast<float>(k));  // positive floats order as their bits
    std::uint32_t high = Bits(static_cast<float>(k + 1));
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      if (holds(Value(middle))) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return Value(low);
  }

  static std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }
  static float Value(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // For the values in [k, k + 1): the thresholds within the band, and the
  // level chosen below, between and above them.
  float lower_until_[256], tie_until_[256];
  float lower_[256], tie_[256], upper_[256];
};

// The darkest and lightest samples in one pass the compiler can vectorise
// (CImg's min() and max() each walk the page one sample at a time).
void SampleRange(const VImage& page, unsigned char& darkest, unsigned char& lightest) {
  const unsigned char* samples = page.data();
  const std::size_t count = page.size();
  unsigned char low = 255, high = 0;
  for (std::size_t i = 0; i < count; ++i) {
    low = std::min(low, samples[i]);
    high = std::max(high, samples[i]);
  }
  darkest = low;
  lightest = high;
}

void MapWithDither(const VImage& page, const unsigned char* levels, int count, VImage& result) {
  const int width = page.width();
  const int height = page.height();
  unsigned char darkest = 255, lightest = 0;
  SampleRange(page, darkest, lightest);
  float low = darkest;
  float high = lightest;
  if (low == high) {
    low = 0;
    high = 255;
  }
  const float weight = 1.0f / 16;  // full-strength dithering
  const LevelChooser chooser(levels, count);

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
    const float* here = current.data() + 1;
    float* under = next.data() + 1;
    // The value of the pixel to the right, error included, stays in a
    // register: nothing else reads it. So do the two cells below-left and
    // below, which still take their shares of the next pixels' errors; each
    // cell is stored once, complete, with its additions in the same order.
    float carried = here[0];
    float below_left = under[-1];
    float below_here = under[0];
    for (int x = 0; x < width; ++x) {
      const float value = std::min(std::max(carried, low), high);
      const float level = chooser.Choose(value);
      const float error = (value - level) * weight;
      carried = here[x + 1] + 7 * error;
      under[x - 1] = below_left + 3 * error;
      below_left = below_here + 5 * error;
      below_here = under[x + 1] + error;
      target[x] = static_cast<unsigned char>(level);
    }
    under[width - 1] = below_left;
    under[width] = below_here;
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
