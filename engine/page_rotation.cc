#include "engine/page_rotation.h"

#include <algorithm>

void RotateCounterClockwise(VImage& page) {
  if (page.is_empty() || page.depth() != 1) {
    page.rotate(-90);
    return;
  }
  const int width = page.width();
  const int height = page.height();
  constexpr int kTile = 64;
  // The new page is height wide and width high; its pixel (x, y) is the old
  // pixel (width - 1 - y, x).
  VImage turned(height, width, 1, page.spectrum());
  for (int c = 0; c < page.spectrum(); ++c) {
    const unsigned char* source = page.data(0, 0, 0, c);
    unsigned char* target = turned.data(0, 0, 0, c);
    for (int y0 = 0; y0 < width; y0 += kTile) {
      const int y1 = std::min(width, y0 + kTile);
      for (int x0 = 0; x0 < height; x0 += kTile) {
        const int x1 = std::min(height, x0 + kTile);
        for (int y = y0; y < y1; ++y) {
          unsigned char* row = target + static_cast<std::size_t>(y) * height;
          const unsigned char* column = source + (width - 1 - y);
          for (int x = x0; x < x1; ++x) row[x] = column[static_cast<std::size_t>(x) * width];
        }
      }
    }
  }
  turned.move_to(page);
}
