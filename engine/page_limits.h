#ifndef VELLORA_ENGINE_PAGE_LIMITS_H
#define VELLORA_ENGINE_PAGE_LIMITS_H

#include <cstdint>
#include <string>

// A 600 dpi scan of an A3 sheet is about 70 megapixels; 100 leaves room for
// any real scan while a forged header cannot make us allocate gigabytes.
constexpr std::uint64_t kMaxPagePixels = 100'000'000;

inline bool ExceedsPageLimit(std::uint64_t width, std::uint64_t height) {
  return width * height > kMaxPagePixels;
}

inline std::string PageLimitReason(std::uint64_t width, std::uint64_t height) {
  return "the page is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than the limit of " + std::to_string(kMaxPagePixels / 1000000) +
         " megapixels";
}

// libpng refuses to write more rows or columns than this.
constexpr int kMaxPngSide = 1'000'000;

#endif
