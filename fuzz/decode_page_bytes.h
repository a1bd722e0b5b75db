#ifndef VELLORA_FUZZ_DECODE_PAGE_BYTES_H
#define VELLORA_FUZZ_DECODE_PAGE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/page_error.h"
#include "engine/page_reader.h"

// One fuzz input for the page decoders, shared by the fuzzer and the test
// that replays the inputs it found. The first byte chooses the name the
// rest is decoded under, and so the decoder tried first: its value modulo 8
// picks .png, .jpg, .webp, .gif, .bmp, .tif, .txt (content only) or none.
// Returns true when the page decoded, false when it was refused with a
// PageError; anything else escapes (and is a bug).
inline bool DecodePageFuzzBytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  static const char* const kNames[] = {"page.png", "page.jpg", "page.webp", "page.gif",
                                       "page.bmp", "page.tif", "page.txt",  "page"};
  try {
    const DecodedPage page = DecodePageBytes(kNames[data[0] % 8], data + 1, size - 1);
    const int channels = page.image.spectrum();
    // Every decoder promises a page with pixels and 1 to 4 channels.
    if (page.image.is_empty() || channels < 1 || channels > 4) __builtin_trap();
    return true;
  } catch (const PageError&) {
    return false;
  }
}

#endif
