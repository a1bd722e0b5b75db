#include "engine/convert_image.h"

VImage BuildPalette(const std::vector<int>& targetPixels) {
  VImage palette(static_cast<unsigned int>(targetPixels.size()), 1, 1, 1);
  for (std::size_t k = 0; k < targetPixels.size(); ++k) {
    palette(static_cast<unsigned int>(k)) = static_cast<unsigned char>(targetPixels[k]);
  }
  return palette;
}
