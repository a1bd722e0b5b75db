#ifndef VELLORA_ENGINE_PNG_READER_H
#define VELLORA_ENGINE_PNG_READER_H

#include <cstddef>
#include <string>

#include "engine/decoded_page.h"

// Decodes PNG bytes with libpng, silently: libpng's warnings are collected
// into the result and its errors become the PageError this throws, naming
// `name` (the file or archive entry the bytes came from).
DecodedPage DecodePngBytes(const std::string& name, const unsigned char* data, std::size_t size);

#endif
