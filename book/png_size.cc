#include "book/png_size.h"

#include <png.h>

#include <stdexcept>

std::pair<int, int> ReadPngSize(const std::string& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    std::string cause = image.message;
    png_image_free(&image);
    throw std::runtime_error("Cannot read the size of " + file + ": " + cause);
  }
  std::pair<int, int> size(static_cast<int>(image.width), static_cast<int>(image.height));
  png_image_free(&image);
  return size;
}
