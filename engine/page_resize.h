#ifndef VELLORA_ENGINE_PAGE_RESIZE_H
#define VELLORA_ENGINE_PAGE_RESIZE_H

#include "engine/cimg_config.h"

// The scaling step: the same samples as CImg's
// resize(width, height, 1, -100, interpolation, 0, 0, 0, 0, 0).
//
// A page is almost always reduced, and reducing with Lanczos (6) or moving
// average (2) is, inside CImg, a moving average along x and then along y,
// each pass summing in float and truncating to bytes (average_resize.h).
// Enlarging with Lanczos is CImg's Lanczos along x and then along y
// (lanczos_resize.h). Both are done here with the very same arithmetic, row
// by row instead of column by column and without CImg's intermediate
// images; every other case goes to CImg itself.
void ResizePage(VImage& page, int width, int height, int interpolation);

// The same samples as RotateCounterClockwise(page) and then
// ResizePage(page, width, height, interpolation): width and height are the
// sizes of the turned page. When the page is reduced, the turn is folded into
// the two averaging passes (the turned page's rows are the page's columns,
// its columns the page's rows read from the right), so the full-size page is
// never turned; only the reduced one is written turned.
void TurnAndResizePage(VImage& page, int width, int height, int interpolation);

#endif
