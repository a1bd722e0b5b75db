#include "engine/bmp_reader.h"

#include <stb_image.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/deinterleave.h"
#include "engine/page_error.h"
#include "engine/page_limits.h"
#include "engine/run_length_bmp.h"

namespace {

std::uint32_t LittleEndian(const unsigned char* at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// stb_image reads past the end of a cut-off BMP as zeros and calls the page
// good. The pixel rows of an uncompressed file have a known size, so a file
// too short for them is refused here. The header itself is stb_image's to
// judge; this only looks at what it will accept.
bool PixelRowsCutShort(const unsigned char* data, std::size_t size) {
  if (size < 30) return false;
  const std::uint64_t offset = LittleEndian(data + 10, 4);
  const std::uint32_t header = LittleEndian(data + 14, 4);
  std::uint64_t width = 0, height = 0, bits = 0;
  if (header == 12) {
    width = LittleEndian(data + 18, 2);
    height = LittleEndian(data + 20, 2);
    bits = LittleEndian(data + 24, 2);
  } else {
    if (size < 34) return false;
    width = LittleEndian(data + 18, 4);
    // Top-down files store the height negated.
    height = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(LittleEndian(data + 22, 4))));
    bits = LittleEndian(data + 28, 2);
  }
  const std::uint64_t row_bytes = (width * bits + 31) / 32 * 4;
  return offset + row_bytes * height > size;
}

struct StbFree {
  void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

std::string StbReason() {
  const char* reason = stbi_failure_reason();
  return std::string("invalid BMP file: ") + (reason ? reason : "unknown error");
}

}  // namespace

DecodedPage DecodeBmpBytes(const std::string& name, const unsigned char* data, std::size_t size) {
  // stb_image would take any format it knows; only BMP is asked of it.
  if (size < 2 || data[0] != 'B' || data[1] != 'M') throw PageError(name, "not a BMP file");
  if (IsRunLengthBmp(data, size)) return DecodeRunLengthBmp(name, data, size);
  if (size > static_cast<std::size_t>(INT_MAX)) throw PageError(name, "the BMP file is too large");
  const int length = static_cast<int>(size);

  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) throw PageError(name, StbReason());
  const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(height)));
  // stb_image returns an empty image, and success, for a height of 0.
  if (width <= 0 || rows == 0) throw PageError(name, "invalid BMP file: no pixels");
  if (ExceedsPageLimit(static_cast<std::uint32_t>(width), rows)) {
    throw PageError(name, PageLimitReason(static_cast<std::uint32_t>(width), rows));
  }
  if (PixelRowsCutShort(data, size)) throw PageError(name, "the file is cut short");

  std::unique_ptr<unsigned char, StbFree> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 0));
  if (!pixels) throw PageError(name, StbReason());
  if (channels < 1 || channels > 4) throw PageError(name, "unsupported BMP sample layout");

  DecodedPage page;
  page.image.assign(width, height, 1, channels);
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  for (int y = 0; y < height; ++y) DeinterleaveRow(pixels.get() + stride * y, y, page.image);
  return page;
}
