#ifndef VELLORA_ENGINE_LANCZOS_RESIZE_H
#define VELLORA_ENGINE_LANCZOS_RESIZE_H

#include "engine/cimg_config.h"

// The passes of CImg's Lanczos enlargement (resize with interpolation 6 and
// boundary 0, to a larger size), with the same float and double operations
// in the same order, so that every sample comes out the same. The weights
// depend only on the output position, so they are computed once per axis
// instead of once per sample as CImg does. The page must be at least two
// samples long along the axis (CImg uses nearest-neighbour for one).

// Along x: result is wider than page, as high.
void LanczosAlongRows(const VImage& page, VImage& result);

// Along y, a whole output row at a time: result is taller than page, as wide.
void LanczosAlongColumns(const VImage& page, VImage& result);

#endif
