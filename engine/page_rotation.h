#ifndef VELLORA_ENGINE_PAGE_ROTATION_H
#define VELLORA_ENGINE_PAGE_ROTATION_H

#include "engine/cimg_config.h"

// A quarter turn counter-clockwise, as CImg's rotate(-90): the page's right
// edge becomes its top edge; width and height swap. Walks the page in tiles,
// so that neither the rows read nor the rows written leave the cache.
void RotateCounterClockwise(VImage& page);

#endif
