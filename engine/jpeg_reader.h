#ifndef VELLORA_ENGINE_JPEG_READER_H
#define VELLORA_ENGINE_JPEG_READER_H

#include <string>

#include "engine/cimg_config.h"

// Decodes a JPEG file with libjpeg, silently: warnings are dropped and
// errors become the PageError this throws.
VImage ReadJpegPage(const std::string& path);

#endif
