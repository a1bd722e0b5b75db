#ifndef VELLORA_ENGINE_PAGE_READER_H
#define VELLORA_ENGINE_PAGE_READER_H

#include <string>

#include "engine/cimg_config.h"

// Reads a PNG or JPEG page into a planar 8-bit image: 1 channel for gray,
// 2 for gray with alpha, 3 for colour (palette pages included), 4 for colour
// with alpha or CMYK. The reader is chosen by the extension, then by the
// file's first bytes; nothing else is ever tried, and no outside program is
// ever started. 16-bit samples keep their high byte. Throws PageError.
VImage ReadPage(const std::string& path);

enum class PageFormat { kUnknown, kPng, kJpeg };

PageFormat FormatFromExtension(const std::string& path);
PageFormat FormatFromContent(const std::string& path);

#endif
