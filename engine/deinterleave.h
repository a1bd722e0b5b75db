#ifndef VELLORA_ENGINE_DEINTERLEAVE_H
#define VELLORA_ENGINE_DEINTERLEAVE_H

#include "engine/cimg_config.h"

namespace deinterleave_detail {

template <int kChannels>
void Split(const unsigned char* row, int y, VImage& image) {
  const int width = image.width();
  unsigned char* planes[kChannels];
  for (int c = 0; c < kChannels; ++c) planes[c] = image.data(0, y, 0, c);
  // One pass over the row, each pixel's samples read together.
  for (int x = 0; x < width; ++x, row += kChannels) {
    for (int c = 0; c < kChannels; ++c) planes[c][x] = row[c];
  }
}

}  // namespace deinterleave_detail

// Spreads one decoded row of interleaved samples (RGBRGB...) over the
// planes of the working image at row y. The channel count is a constant
// inside the loop, which lets the compiler unroll it.
inline void DeinterleaveRow(const unsigned char* row, int y, VImage& image) {
  switch (image.spectrum()) {
    case 1: deinterleave_detail::Split<1>(row, y, image); break;
    case 2: deinterleave_detail::Split<2>(row, y, image); break;
    case 3: deinterleave_detail::Split<3>(row, y, image); break;
    default: deinterleave_detail::Split<4>(row, y, image); break;
  }
}

#endif
