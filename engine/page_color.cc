#include "engine/page_color.h"

bool IsColorPage(const VImage& page) {
  if (page.spectrum() != 3) return false;
  const std::size_t pixels = static_cast<std::size_t>(page.width()) * page.height();
  const unsigned char* red = page.data(0, 0, 0, 0);
  const unsigned char* green = page.data(0, 0, 0, 1);
  const unsigned char* blue = page.data(0, 0, 0, 2);
  std::size_t gray = 0, colored = 0;
  for (std::size_t i = 0; i < pixels; i += 997) {
    if (red[i] == green[i] && green[i] == blue[i]) {
      ++gray;
    } else {
      ++colored;
    }
  }
  return colored > gray;
}

namespace {

// offset + (r·R + g·G + b·B + 128) / 256 for every pixel; the weights are
// constants so the loop stays as fast as a written-out one.
template <int kOffset, int kRed, int kGreen, int kBlue>
VImage WeightedLuma(const VImage& rgb) {
  VImage luma(rgb.width(), rgb.height(), 1, 1);
  const std::size_t pixels = static_cast<std::size_t>(rgb.width()) * rgb.height();
  const unsigned char* red = rgb.data(0, 0, 0, 0);
  const unsigned char* green = rgb.data(0, 0, 0, 1);
  const unsigned char* blue = rgb.data(0, 0, 0, 2);
  unsigned char* target = luma.data();
  for (std::size_t i = 0; i < pixels; ++i) {
    target[i] = static_cast<unsigned char>(
        kOffset + (kRed * red[i] + kGreen * green[i] + kBlue * blue[i] + 128) / 256);
  }
  return luma;
}

}  // namespace

// At most 16 + 56228 / 256 = 235: never needs clamping.
VImage LumaOf(const VImage& rgb) { return WeightedLuma<16, 66, 129, 25>(rgb); }

// The weights add up to 256: at most (65280 + 128) / 256 = 255.
VImage FullRangeLumaOf(const VImage& rgb) {
  return WeightedLuma<0, 77, 150, 29>(rgb);
}
