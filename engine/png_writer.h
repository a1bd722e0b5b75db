#ifndef VELLORA_ENGINE_PNG_WRITER_H
#define VELLORA_ENGINE_PNG_WRITER_H

#include <string>

#include "engine/cimg_config.h"

// Writes an 8-bit page (1 to 4 channels: gray, gray+alpha, RGB, RGBA) as a
// non-interlaced PNG with libpng's default compression and filters. The
// file appears at path only once it is complete: a failure leaves no
// partial or empty file behind. Throws PageError naming path.
void WritePngPage(const VImage& page, const std::string& path);

#endif
