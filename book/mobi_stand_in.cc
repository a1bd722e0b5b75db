#include "book/mobi_stand_in.h"

#include <png.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kBestQuality = 95;
constexpr int kLowestQuality = 40;

struct Pixels {
  int width = 0;
  int height = 0;
  int channels = 1;
  std::vector<unsigned char> data;
};

Pixels DecodePng(const std::string& png, bool color) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    throw std::runtime_error(std::string("page is no PNG: ") + image.message);
  }
  image.format = color ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  Pixels pixels;
  pixels.width = static_cast<int>(image.width);
  pixels.height = static_cast<int>(image.height);
  pixels.channels = color ? 3 : 1;
  pixels.data.resize(PNG_IMAGE_SIZE(image));
  // Transparency goes onto white paper.
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, pixels.data.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error(std::string("page PNG cannot be read: ") + image.message);
  }
  return pixels;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// libjpeg reports failure by longjmp; nothing here owns anything that
// needs unwinding but the buffer, which the cleanup frees.
std::string EncodeJpeg(const Pixels& pixels, int quality) {
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    throw std::runtime_error("the page cannot be encoded as JPEG");
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(pixels.width);
  info.image_height = static_cast<JDIMENSION>(pixels.height);
  info.input_components = pixels.channels;
  info.in_color_space = pixels.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(pixels.width) * pixels.channels;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&pixels.data[info.next_scanline * stride]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// The average of the source pixels each target pixel covers.
Pixels Shrink(const Pixels& from, int width, int height) {
  Pixels to;
  to.width = width;
  to.height = height;
  to.channels = from.channels;
  to.data.resize(static_cast<std::size_t>(width) * height * from.channels);
  for (int y = 0; y < height; ++y) {
    const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * from.height / height);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * from.height / height));
    for (int x = 0; x < width; ++x) {
      const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * from.width / width);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * from.width / width));
      for (int c = 0; c < from.channels; ++c) {
        std::uint64_t sum = 0;
        for (int sy = y0; sy < y1; ++sy) {
          for (int sx = x0; sx < x1; ++sx) {
            sum += from.data[(static_cast<std::size_t>(sy) * from.width + sx) * from.channels + c];
          }
        }
        const std::uint64_t count = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
        to.data[(static_cast<std::size_t>(y) * width + x) * from.channels + c] =
            static_cast<unsigned char>((sum + count / 2) / count);
      }
    }
  }
  return to;
}

// The best quality in [kLowestQuality, kBestQuality] whose JPEG fits; empty
// when none does.
std::string BestFit(const Pixels& pixels, std::size_t limit) {
  // Most pages fit at the best quality: one encoding then.
  std::string best = EncodeJpeg(pixels, kBestQuality);
  if (best.size() <= limit) return best;
  best.clear();
  int low = kLowestQuality;
  int high = kBestQuality - 1;
  while (low <= high) {
    const int quality = (low + high) / 2;
    std::string jpeg = EncodeJpeg(pixels, quality);
    if (jpeg.size() <= limit) {
      best = std::move(jpeg);
      low = quality + 1;
    } else {
      high = quality - 1;
    }
  }
  return best;
}

}  // namespace

std::string StandInJpeg(const std::string& png, bool color, std::size_t limit) {
  const Pixels page = DecodePng(png, color);
  std::string jpeg = BestFit(page, limit);
  double scale = 1.0;
  while (jpeg.empty()) {
    // JPEG bytes grow about with the pixel count: aim a little below.
    const std::string lowest = EncodeJpeg(
        scale == 1.0 ? page
                     : Shrink(page, std::max(1, static_cast<int>(page.width * scale)),
                              std::max(1, static_cast<int>(page.height * scale))),
        kLowestQuality);
    scale *= std::min(0.95, 0.95 * std::sqrt(static_cast<double>(limit) / lowest.size()));
    const int width = std::max(1, static_cast<int>(page.width * scale));
    const int height = std::max(1, static_cast<int>(page.height * scale));
    jpeg = BestFit(Shrink(page, width, height), limit);
    if (width == 1 && height == 1 && jpeg.empty()) throw std::runtime_error("page too large");
  }
  return jpeg;
}

std::string ThumbnailJpeg(const std::string& png, bool color) {
  const Pixels page = DecodePng(png, color);
  const double scale = std::min({1.0, static_cast<double>(kThumbnailWidth) / page.width,
                                 static_cast<double>(kThumbnailHeight) / page.height});
  const int width = std::max(1, static_cast<int>(page.width * scale));
  const int height = std::max(1, static_cast<int>(page.height * scale));
  return BestFit(Shrink(page, width, height), kImageRecordLimit);
}

PixelSize JpegSize(const std::string& jpeg) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&info, TRUE);
  const PixelSize size{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
  jpeg_destroy_decompress(&info);
  return size;
}
