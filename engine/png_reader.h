#ifndef VELLORA_ENGINE_PNG_READER_H
#define VELLORA_ENGINE_PNG_READER_H

#include <string>

#include "engine/cimg_config.h"

// Decodes a PNG file with libpng, silently: libpng's warnings are dropped
// and its errors become the PageError this throws.
VImage ReadPngPage(const std::string& path);

#endif
