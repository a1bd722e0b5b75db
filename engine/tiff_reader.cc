#include "engine/tiff_reader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/page_error.h"
#include "engine/page_limits.h"

namespace {

// The bytes libtiff reads, through its client interface.
struct TiffInput {
  const unsigned char* data;
  toff_t size;
  toff_t position;
};

tmsize_t ReadInput(thandle_t handle, void* into, tmsize_t length) {
  auto* input = static_cast<TiffInput*>(handle);
  if (length <= 0 || input->position >= input->size) return 0;
  const toff_t count = std::min<toff_t>(static_cast<toff_t>(length), input->size - input->position);
  std::memcpy(into, input->data + input->position, count);
  input->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t RefuseWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t SeekInput(thandle_t handle, toff_t offset, int whence) {
  auto* input = static_cast<TiffInput*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = input->position;
  if (whence == SEEK_END) base = input->size;
  // A position past the end is allowed, as for a file; reads there get 0 bytes.
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  input->position = base + offset;
  return input->position;
}

int CloseInput(thandle_t) { return 0; }

toff_t InputSize(thandle_t handle) { return static_cast<TiffInput*>(handle)->size; }

// libtiff reads mapped bytes in place; opened for reading, it never writes.
int MapInput(thandle_t handle, void** base, toff_t* size) {
  auto* input = static_cast<TiffInput*>(handle);
  *base = const_cast<unsigned char*>(input->data);
  *size = input->size;
  return 1;
}

void UnmapInput(thandle_t, void*, toff_t) {}

struct TiffMessages {
  std::string error;  // the first: later ones follow from it
  std::vector<std::string> warnings;
};

std::string Format(const char* module, const char* format, va_list arguments) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  return module && *module ? std::string(module) + ": " + text : std::string(text);
}

// Returning 1 keeps libtiff from also calling its process-wide handlers.
int KeepError(TIFF*, void* messages, const char* module, const char* format, va_list arguments) {
  auto* kept = static_cast<TiffMessages*>(messages);
  if (kept->error.empty()) kept->error = Format(module, format, arguments);
  return 1;
}

int KeepWarning(TIFF*, void* messages, const char* module, const char* format, va_list arguments) {
  AddDecodeWarning(static_cast<TiffMessages*>(messages)->warnings, Format(module, format, arguments));
  return 1;
}

// The few libtiff paths that report without a handle go to the
// process-wide handlers, which would print to stderr.
void SilenceProcessWideHandlers() {
  static const bool silenced = [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return true;
  }();
  (void)silenced;
}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Larger than any buffer a page within the pixel limit needs (a strip of
// 100 megapixels of 16-bit RGBA is 800 MB); a forged header asks for more.
constexpr tmsize_t kMaxTiffAllocation = tmsize_t{1} << 30;

int ColourChannels(TIFF* tiff) {
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  const bool gray = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  return gray ? 1 : 3;
}

// An extra sample of unspecified meaning is not alpha; libtiff ignores it.
bool HasAlpha(TIFF* tiff) {
  std::uint16_t extra_count = 0;
  std::uint16_t* extra_types = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_types);
  return extra_count > 0 && extra_types &&
         (extra_types[0] == EXTRASAMPLE_ASSOCALPHA || extra_types[0] == EXTRASAMPLE_UNASSALPHA);
}

// libtiff's raster (top row first) into `image`, whose channels beyond
// `colour_channels` are alpha.
void CopyRaster(const std::vector<std::uint32_t>& raster, int colour_channels, VImage& image) {
  const bool alpha = image.spectrum() > colour_channels;
  const std::uint32_t* pixel = raster.data();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x, ++pixel) {
      const unsigned a = TIFFGetA(*pixel);
      unsigned colour[3] = {TIFFGetR(*pixel), TIFFGetG(*pixel), TIFFGetB(*pixel)};
      // libtiff's RGBA is premultiplied; the working image's alpha is
      // straight, as a PNG's is.
      if (alpha && a > 0 && a < 255) {
        for (unsigned& sample : colour) sample = std::min(255u, (sample * 255 + a / 2) / a);
      }
      for (int c = 0; c < colour_channels; ++c) image(x, y, 0, c) = static_cast<unsigned char>(colour[c]);
      if (alpha) image(x, y, 0, colour_channels) = static_cast<unsigned char>(a);
    }
  }
}

}  // namespace

DecodedPage DecodeTiffBytes(const std::string& name, const unsigned char* data, std::size_t size) {
  SilenceProcessWideHandlers();
  TiffMessages messages;
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) throw PageError(name, "cannot start the TIFF decoder");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), KeepWarning, &messages);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxTiffAllocation);

  TiffInput input{data, size, 0};
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt(name.c_str(), "r", &input, ReadInput, RefuseWrite,
                                                           SeekInput, CloseInput, InputSize, MapInput,
                                                           UnmapInput, options.get()));
  auto fail = [&](const std::string& fallback) {
    return PageError(name, "invalid TIFF file: " + (messages.error.empty() ? fallback : messages.error));
  };
  if (!tiff) throw fail("cannot read its header");

  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0) {
    throw fail("no page size");
  }
  if (ExceedsPageLimit(width, height)) throw PageError(name, PageLimitReason(width, height));

  char why[1024] = "";
  if (!TIFFRGBAImageOK(tiff.get(), why)) throw PageError(name, std::string("unsupported TIFF: ") + why);
  const int colour_channels = ColourChannels(tiff.get());
  const int channels = colour_channels + (HasAlpha(tiff.get()) ? 1 : 0);

  std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
    throw fail("the image data cannot be decoded");
  }

  DecodedPage page;
  page.image.assign(width, height, 1, channels);
  CopyRaster(raster, colour_channels, page.image);
  page.warnings = std::move(messages.warnings);
  return page;
}
