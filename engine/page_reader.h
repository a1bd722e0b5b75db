#ifndef VELLORA_ENGINE_PAGE_READER_H
#define VELLORA_ENGINE_PAGE_READER_H

#include <cstddef>
#include <string>

#include "engine/cimg_config.h"
#include "engine/decoded_page.h"

// Decodes a page held in memory (a file's bytes, an archive entry) into a
// planar 8-bit image: 1 channel for gray, 2 for gray with alpha, 3 for
// colour (palette pages included), 4 for colour with alpha; CMYK and YCCK
// JPEGs come as colour. PNG, JPEG, WebP, GIF (first frame), BMP and TIFF
// (first page). `name` is the file or entry name: its extension picks the
// decoder, then the first bytes do; nothing else is ever tried, and no
// outside program is ever started. 16-bit samples keep their high byte.
// Pages over the pixel limit (page_limits.h) are refused from their header.
// What the decoder recovered from comes as warnings. Throws PageError
// naming `name`.
DecodedPage DecodePageBytes(const std::string& name, const unsigned char* data, std::size_t size);

enum class PageFormat { kUnknown, kPng, kJpeg, kWebp, kGif, kBmp, kTiff };

PageFormat FormatFromExtension(const std::string& name);
PageFormat FormatFromBytes(const unsigned char* data, std::size_t size);

#endif
