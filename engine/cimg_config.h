#ifndef VELLORA_ENGINE_CIMG_CONFIG_H
#define VELLORA_ENGINE_CIMG_CONFIG_H

// The one place CImg is included from. The library must never open a
// window, print to the terminal, or read a file through an outside program,
// so its display, its messages and its external-tool loaders are all
// switched off here, before the header is seen.
#define cimg_display 0
#define cimg_verbosity 0
#define cimg_use_png
#define cimg_use_jpeg
#define cimg_use_zlib

#include <CImg.h>

using VImage = cimg_library::CImg<unsigned char>;

#endif
