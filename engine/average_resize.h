#ifndef VELLORA_ENGINE_AVERAGE_RESIZE_H
#define VELLORA_ENGINE_AVERAGE_RESIZE_H

#include "engine/cimg_config.h"

// The passes of CImg's moving-average reduction (its resize with
// interpolation 2, which its Lanczos also uses to reduce), with the same
// float operations in the same order, so that every sample comes out the
// same. Each output sample is the sum of the source samples it covers, each
// times its overlap, divided by the source length, truncated to a byte. The
// result's size says how far to reduce.

// Along x: result is narrower than page, as high.
void AverageAlongRows(const VImage& page, VImage& result);

// Along y, row by row rather than column by column: result is shorter
// than page, as wide.
void AverageAlongColumns(const VImage& page, VImage& result);

// Along x of `rows` read from its right end, row x of `rows` giving column x
// of the result: the y pass of a page turned a quarter counter-clockwise,
// without turning it. result is rows.height() wide and shorter than
// rows.width().
void AverageReversedRowsIntoColumns(const VImage& rows, VImage& result);

#endif
