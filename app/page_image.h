#ifndef VELLORA_APP_PAGE_IMAGE_H
#define VELLORA_APP_PAGE_IMAGE_H

#include <QImage>

#include "engine/cimg_config.h"

// A page of the engine (planar, 8 bits a sample) as a picture to show:
// 1 channel is gray, 2 gray with alpha, 3 colour, 4 colour with alpha.
// An empty page, or one of more channels, gives a null image. Safe on any
// thread.
QImage PageToQImage(const VImage& page);

#endif
