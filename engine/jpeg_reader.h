#ifndef VELLORA_ENGINE_JPEG_READER_H
#define VELLORA_ENGINE_JPEG_READER_H

#include <cstddef>
#include <string>

#include "engine/decoded_page.h"

// Decodes JPEG bytes with libjpeg, silently: the damage libjpeg recovers
// from (data ending early, corrupt entropy data) is collected as warnings,
// and its errors become the PageError this throws, naming `name`.
DecodedPage DecodeJpegBytes(const std::string& name, const unsigned char* data, std::size_t size);

#endif
