#include "engine/run_length_bmp.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/deinterleave.h"
#include "engine/page_error.h"
#include "engine/page_limits.h"

namespace {

std::uint32_t LittleEndian(const unsigned char* at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// The header of every BMP that can be run-length compressed
// (BITMAPINFOHEADER or later: 40 bytes or more after the 14 of the file header).
constexpr std::size_t kHeaderEnd = 14 + 40;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;

struct LoaderFree {
  void operator()(GdkPixbufLoader* loader) const {
    // Closing an unfinished loader reports an error nobody asked for.
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
  }
};

std::string ReasonOf(GError* error) {
  std::string reason = std::string("invalid BMP file: ") + (error && error->message ? error->message : "unknown error");
  if (error) g_error_free(error);
  return reason;
}

// gdk-pixbuf's loader calls a file that ends before its pixels do good and
// leaves the rest black. So the run-length codes are walked (not decoded)
// here: the file is whole when they reach the end-of-bitmap code inside it.
// Codes: a count and a value; 0 0 end of line; 0 1 end of bitmap; 0 2 and
// two bytes of offset; 0 n (n >= 3) and n pixels as they are, padded to an
// even count of bytes.
bool RunLengthDataEnds(const unsigned char* data, std::size_t size, std::size_t at, bool fourBits) {
  while (at + 2 <= size) {
    const unsigned count = data[at];
    const unsigned code = data[at + 1];
    at += 2;
    if (count != 0 || code == 0) continue;
    if (code == 1) return true;
    if (code == 2) {
      at += 2;
      continue;
    }
    const std::size_t bytes = fourBits ? (code + 1) / 2 : code;
    at += bytes + bytes % 2;
  }
  return false;
}

}  // namespace

bool IsRunLengthBmp(const unsigned char* data, std::size_t size) {
  if (size < kHeaderEnd || data[0] != 'B' || data[1] != 'M') return false;
  if (LittleEndian(data + 14, 4) < 40) return false;  // the old OS/2 header has no compression
  const std::uint32_t compression = LittleEndian(data + 30, 4);
  return compression == kRle8 || compression == kRle4;
}

DecodedPage DecodeRunLengthBmp(const std::string& name, const unsigned char* data, std::size_t size) {
  if (!IsRunLengthBmp(data, size)) throw PageError(name, "not a run-length compressed BMP file");
  const std::uint32_t width = LittleEndian(data + 18, 4);
  // Bottom-up files store the height as it is, top-down ones negated.
  const std::uint64_t rows =
      static_cast<std::uint64_t>(std::llabs(static_cast<long long>(static_cast<std::int32_t>(LittleEndian(data + 22, 4)))));
  if (static_cast<std::int32_t>(width) <= 0 || rows == 0) throw PageError(name, "invalid BMP file: no pixels");
  if (ExceedsPageLimit(width, rows)) throw PageError(name, PageLimitReason(width, rows));
  const std::uint32_t pixelsAt = LittleEndian(data + 10, 4);
  if (pixelsAt < kHeaderEnd || pixelsAt >= size ||
      !RunLengthDataEnds(data, size, pixelsAt, LittleEndian(data + 30, 4) == kRle4)) {
    throw PageError(name, "the file is cut short");
  }

  GError* error = nullptr;
  std::unique_ptr<GdkPixbufLoader, LoaderFree> loader(gdk_pixbuf_loader_new_with_type("bmp", &error));
  if (!loader) throw PageError(name, "cannot decode run-length compressed BMP files: " + ReasonOf(error));
  if (!gdk_pixbuf_loader_write(loader.get(), data, size, &error) ||
      !gdk_pixbuf_loader_close(loader.get(), &error)) {
    throw PageError(name, ReasonOf(error));
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // the loader's
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
    throw PageError(name, "invalid BMP file: no pixels");
  }
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int pixbufWidth = gdk_pixbuf_get_width(pixbuf);
  const int pixbufHeight = gdk_pixbuf_get_height(pixbuf);
  if ((channels != 3 && channels != 4) || pixbufWidth <= 0 || pixbufHeight <= 0 ||
      static_cast<std::uint32_t>(pixbufWidth) != width || static_cast<std::uint64_t>(pixbufHeight) != rows) {
    throw PageError(name, "unsupported BMP sample layout");
  }
  const unsigned char* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const std::size_t stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  DecodedPage page;
  page.image.assign(pixbufWidth, pixbufHeight, 1, channels);
  for (int y = 0; y < pixbufHeight; ++y) DeinterleaveRow(pixels + stride * y, y, page.image);
  // The loader gives an alpha channel for the pixels a file may skip (its
  // "delta" and early end-of-line codes); a BMP has no transparency, and
  // Windows leaves those pixels at the black the loader gives them.
  if (channels == 4) page.image.channels(0, 2);
  return page;
}
