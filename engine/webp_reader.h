#ifndef VELLORA_ENGINE_WEBP_READER_H
#define VELLORA_ENGINE_WEBP_READER_H

#include <cstddef>
#include <string>

#include "engine/decoded_page.h"

// Decodes WebP bytes with libwebp: 3 channels, or 4 when the file says it
// has alpha. Of an animation, the first frame as shown on its canvas
// (libwebpdemux). Errors become the PageError this throws, naming `name`.
DecodedPage DecodeWebpBytes(const std::string& name, const unsigned char* data, std::size_t size);

#endif
