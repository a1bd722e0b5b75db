#ifndef VELLORA_ENGINE_PAGE_COLOR_H
#define VELLORA_ENGINE_PAGE_COLOR_H

#include "engine/cimg_config.h"

// True for a 3-channel page on which, sampling one pixel position in 997,
// coloured samples strictly outnumber gray ones (R = G = B).
bool IsColorPage(const VImage& page);

// Channel 0 of CImg's RGBtoYCbCr, Y = 16 + (66 R + 129 G + 25 B + 128) / 256,
// as a one-channel page. Integer arithmetic gives the same bytes as the
// library's float formula: every intermediate is an exact float.
VImage LumaOf(const VImage& rgb);

// The luma at full range, Y = (77 R + 150 G + 29 B + 128) / 256: white stays
// 255 and black 0. For automatic levels, which need the page's own white.
VImage FullRangeLumaOf(const VImage& rgb);

#endif
