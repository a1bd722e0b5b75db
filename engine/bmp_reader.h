#ifndef VELLORA_ENGINE_BMP_READER_H
#define VELLORA_ENGINE_BMP_READER_H

#include <cstddef>
#include <string>

#include "engine/decoded_page.h"

// Decodes BMP bytes with stb_image (Debian's libstb): 3 channels, 4 when
// the file keeps alpha. Uncompressed and bit-field files of every depth;
// run-length compressed ones (RLE8, RLE4), which stb_image refuses, go to
// gdk-pixbuf (run_length_bmp.h). Errors become the PageError this throws,
// naming `name`.
DecodedPage DecodeBmpBytes(const std::string& name, const unsigned char* data, std::size_t size);

#endif
