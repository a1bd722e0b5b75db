#include "app/page_image.h"

#include <algorithm>

QImage PageToQImage(const VImage& page) {
  const int width = static_cast<int>(page.width());
  const int height = static_cast<int>(page.height());
  const int channels = static_cast<int>(page.spectrum());
  if (page.is_empty() || page.depth() != 1 || channels < 1 || channels > 4) return {};

  if (channels == 1) {
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
      std::copy_n(page.data(0, y), width, image.scanLine(y));
    }
    return image;
  }
  const bool alpha = channels == 2 || channels == 4;
  QImage image(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const bool gray = channels < 3;
  for (int y = 0; y < height; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const unsigned char red = page(x, y, 0, 0);
      *line++ = red;
      *line++ = gray ? red : page(x, y, 0, 1);
      *line++ = gray ? red : page(x, y, 0, 2);
      if (alpha) *line++ = page(x, y, 0, channels - 1);
    }
  }
  return image;
}
