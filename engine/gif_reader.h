#ifndef VELLORA_ENGINE_GIF_READER_H
#define VELLORA_ENGINE_GIF_READER_H

#include <cstddef>
#include <string>

#include "engine/decoded_page.h"

// Decodes the first frame of GIF bytes with giflib, laid on the GIF's
// screen. 1 channel when every colour of its table is gray, else 3; plus
// alpha when the frame has a transparent colour or leaves part of the
// screen uncovered. Errors become the PageError this throws, naming `name`.
DecodedPage DecodeGifBytes(const std::string& name, const unsigned char* data, std::size_t size);

#endif
