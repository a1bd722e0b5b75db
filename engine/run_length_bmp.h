#ifndef VELLORA_ENGINE_RUN_LENGTH_BMP_H
#define VELLORA_ENGINE_RUN_LENGTH_BMP_H

#include <cstddef>
#include <string>

#include "engine/decoded_page.h"

// True when BMP bytes say their pixels are run-length compressed (RLE8 or
// RLE4, as Windows Paint and old scanners write them), which stb_image does
// not decode.
bool IsRunLengthBmp(const unsigned char* data, std::size_t size);

// Decodes a run-length compressed BMP with gdk-pixbuf's BMP loader: 3
// channels; pixels the file skips are black. The page-size limit is checked
// from the header before any pixel is decoded. Errors become the PageError
// this throws, naming `name`.
DecodedPage DecodeRunLengthBmp(const std::string& name, const unsigned char* data, std::size_t size);

#endif
