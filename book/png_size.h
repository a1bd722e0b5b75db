#ifndef VELLORA_BOOK_PNG_SIZE_H
#define VELLORA_BOOK_PNG_SIZE_H

#include <string>
#include <utility>

// Width and height from a PNG file's header, without decoding the pixels.
// Throws std::runtime_error naming the file and the cause.
std::pair<int, int> ReadPngSize(const std::string& file);

#endif
