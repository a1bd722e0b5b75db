#include "engine/settings_check.h"

#include <algorithm>

#include "engine/gamma.h"

std::optional<std::string> CheckPageSettings(const PageSettings& settings) {
  if (settings.deviceWidth <= 0 || settings.deviceHeight <= 0) {
    return "the device size " + std::to_string(settings.deviceWidth) + " x " +
           std::to_string(settings.deviceHeight) + " is not a screen size (both must be 1 or more)";
  }
  // The image library also takes 0 and -1, which only change the canvas
  // size: the page would come out cropped or scrambled, not scaled.
  if (settings.imageInterpolation < 1 || settings.imageInterpolation > 6) {
    return "imageInterpolation " + std::to_string(settings.imageInterpolation) +
           " is not a scaling method (1 nearest, 2 average, 3 linear, 4 grid, 5 bicubic, "
           "6 lanczos)";
  }
  if (!settings.keepOriginalColors && !settings.keepColorPictures) {
    if (settings.targetPixels.empty()) return "the gray-level table is empty";
    // One gray for every pixel: each page would come out a solid block.
    if (std::adjacent_find(settings.targetPixels.begin(), settings.targetPixels.end(),
                           [](int a, int b) { return (a & 0xFF) != (b & 0xFF); }) ==
        settings.targetPixels.end()) {
      return "the gray-level table holds one level only, which would make every page a solid "
             "block of it";
    }
  }
  if (settings.pngBitDepth != 4 && settings.pngBitDepth != 8) {
    return "pngBitDepth " + std::to_string(settings.pngBitDepth) + " is neither 4 nor 8";
  }
  // Also false for a NaN.
  if (!(settings.gamma >= kMinGamma && settings.gamma <= kMaxGamma)) {
    return "gamma " + std::to_string(settings.gamma) + " is outside 0.1 to 10";
  }
  return std::nullopt;
}
