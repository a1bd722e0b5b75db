#ifndef VELLORA_ENGINE_PAGE_LIMITS_H
#define VELLORA_ENGINE_PAGE_LIMITS_H

#include <cstdint>

// A 600 dpi scan of an A3 sheet is about 70 megapixels; 100 leaves room for
// any real scan while a forged header cannot make us allocate gigabytes.
constexpr std::uint64_t kMaxPagePixels = 100'000'000;

// libpng refuses to write more rows or columns than this.
constexpr int kMaxPngSide = 1'000'000;

#endif
