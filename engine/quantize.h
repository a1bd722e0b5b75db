#ifndef VELLORA_ENGINE_QUANTIZE_H
#define VELLORA_ENGINE_QUANTIZE_H

#include "engine/cimg_config.h"

// Maps every pixel of a one-channel page onto the nearest level of the
// one-channel palette (the earlier level wins a tie). With dither, each
// pixel's error is spread Floyd–Steinberg fashion (7/16 right, 3/16 below
// left, 5/16 below, 1/16 below right) and every value is first clamped to
// the page's own darkest..brightest range, with the same float arithmetic
// as CImg's get_index -- on every row, the last one included.
VImage QuantizeToPalette(const VImage& page, const VImage& palette, bool dither);

#endif
