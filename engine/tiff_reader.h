#ifndef VELLORA_ENGINE_TIFF_READER_H
#define VELLORA_ENGINE_TIFF_READER_H

#include <cstddef>
#include <string>

#include "engine/decoded_page.h"

// Decodes the first page of TIFF bytes with libtiff, as libtiff's RGBA
// interface renders it (every photometric, compression and orientation it
// knows). Gray pages keep 1 channel, colour ones 3; an extra sample adds
// alpha. libtiff's warnings are collected, its errors become the PageError
// this throws, naming `name`; nothing is printed.
DecodedPage DecodeTiffBytes(const std::string& name, const unsigned char* data, std::size_t size);

#endif
