#include "engine/page_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/bmp_reader.h"
#include "engine/gif_reader.h"
#include "engine/image_formats.h"
#include "engine/jpeg_reader.h"
#include "engine/page_error.h"
#include "engine/png_reader.h"
#include "engine/tiff_reader.h"
#include "engine/webp_reader.h"

namespace {

DecodedPage DecodeWith(PageFormat format, const std::string& name, const unsigned char* data,
                       std::size_t size) {
  switch (format) {
    case PageFormat::kPng: return DecodePngBytes(name, data, size);
    case PageFormat::kJpeg: return DecodeJpegBytes(name, data, size);
    case PageFormat::kWebp: return DecodeWebpBytes(name, data, size);
    case PageFormat::kGif: return DecodeGifBytes(name, data, size);
    case PageFormat::kBmp: return DecodeBmpBytes(name, data, size);
    case PageFormat::kTiff: return DecodeTiffBytes(name, data, size);
    case PageFormat::kUnknown: break;
  }
  throw PageError(name, "not an image Vellora reads (PNG, JPEG, WebP, GIF, BMP or TIFF)");
}

// Every later step expects pixels; a decoder that calls an empty image
// good is overruled here rather than trusted.
DecodedPage DecodeAs(PageFormat format, const std::string& name, const unsigned char* data,
                     std::size_t size) {
  DecodedPage page = DecodeWith(format, name, data, size);
  if (page.image.is_empty()) throw PageError(name, "the image has no pixels");
  return page;
}

bool StartsWith(const unsigned char* data, std::size_t size, const char* magic, std::size_t length) {
  return size >= length && std::memcmp(data, magic, length) == 0;
}

}  // namespace

PageFormat FormatFromExtension(const std::string& name) {
  const std::string extension = LowerExtension(name);
  if (extension == "png") return PageFormat::kPng;
  if (extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif" ||
      extension == "jif") {
    return PageFormat::kJpeg;
  }
  if (extension == "webp") return PageFormat::kWebp;
  if (extension == "gif") return PageFormat::kGif;
  if (extension == "bmp") return PageFormat::kBmp;
  if (extension == "tif" || extension == "tiff") return PageFormat::kTiff;
  return PageFormat::kUnknown;
}

PageFormat FormatFromBytes(const unsigned char* data, std::size_t size) {
  if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return PageFormat::kPng;
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return PageFormat::kJpeg;
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return PageFormat::kGif;
  if (StartsWith(data, size, "RIFF", 4) && size >= 12 && std::memcmp(data + 8, "WEBP", 4) == 0) {
    return PageFormat::kWebp;
  }
  // Classic and big TIFF, in either byte order.
  if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) ||
      StartsWith(data, size, "II+\0", 4) || StartsWith(data, size, "MM\0+", 4)) {
    return PageFormat::kTiff;
  }
  // "BM" alone starts too many other files; the size of the header that
  // follows must be one of the BMP versions'.
  if (StartsWith(data, size, "BM", 2) && size >= 18) {
    const std::uint32_t header = data[14] | data[15] << 8 | data[16] << 16 | std::uint32_t{data[17]} << 24;
    for (const std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
      if (header == known) return PageFormat::kBmp;
    }
  }
  return PageFormat::kUnknown;
}

DecodedPage DecodePageBytes(const std::string& name, const unsigned char* data, std::size_t size) {
  const PageFormat by_name = FormatFromExtension(name);
  const PageFormat by_content = FormatFromBytes(data, size);
  if (by_name == PageFormat::kUnknown) return DecodeAs(by_content, name, data, size);
  try {
    return DecodeAs(by_name, name, data, size);
  } catch (const PageError&) {
    // A JPEG saved as .png (or the like) is common; only bytes whose
    // content names another format get a second try.
    if (by_content == PageFormat::kUnknown || by_content == by_name) throw;
    return DecodeAs(by_content, name, data, size);
  }
}
