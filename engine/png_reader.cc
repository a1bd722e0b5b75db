#include "engine/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/deinterleave.h"
#include "engine/page_error.h"
#include "engine/page_limits.h"

namespace {

// Why decoding stopped. The decoding function itself builds no message:
// it may be left by a jump, so it keeps no object that needs destroying.
enum class PngFailure { kLibpng, kTooLarge, kLayout };

struct PngContext {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngFailure failure = PngFailure::kLibpng;
  std::string message;  // libpng's, for kLibpng
  std::vector<std::string> warnings;
  png_uint_32 width = 0, height = 0;

  ~PngContext() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void OnPngError(png_structp png, png_const_charp text) {
  auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
  context->message = std::string("invalid PNG file: ") + text;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp png, png_const_charp text) {
  auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
  AddDecodeWarning(context->warnings, text);
}

// The bytes libpng has not read yet.
struct PngInput {
  const unsigned char* data;
  std::size_t left;
};

// libpng's own readers call a short read a "Read Error"; a cut-off file is
// the common case, so say so.
void ReadFromMemory(png_structp png, png_bytep data, std::size_t length) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (input->left < length) png_error(png, "the file is cut short");
  std::memcpy(data, input->data, length);
  input->data += length;
  input->left -= length;
}

// Every libpng call that may jump back lives here. The function owns no
// object with a destructor, so the jump skips no clean-up; everything it
// fills belongs to the caller. Returns false when libpng failed or the page
// is too large, with context.failure saying why.
bool DecodePng(PngContext& context, PngInput& input, VImage& image,
               std::vector<png_byte>& pixels, std::vector<png_bytep>& rows) {
  png_structp png = context.png;
  png_infop info = context.info;
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_read_fn(png, &input, ReadFromMemory);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace, nullptr, nullptr);
  if (ExceedsPageLimit(width, height)) {
    context.failure = PngFailure::kTooLarge;
    context.width = width;
    context.height = height;
    return false;
  }

  const int passes = png_set_interlace_handling(png);
  // Palette pages become RGB and small gray depths 8-bit gray; a tRNS chunk
  // becomes an alpha channel. 16-bit samples keep their high byte.
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bit_depth == 16) png_set_strip_16(png);
  png_read_update_info(png, info);

  const int channels = png_get_channels(png, info);
  if (png_get_bit_depth(png, info) != 8 || channels < 1 || channels > 4) {
    context.failure = PngFailure::kLayout;
    return false;
  }
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  image.assign(width, height, 1, channels);

  if (passes == 1 && channels == 1) {
    // A gray row is already laid out as the image's row.
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, image.data(0, y), nullptr);
  } else if (passes == 1) {
    pixels.resize(row_bytes);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, pixels.data(), nullptr);
      DeinterleaveRow(pixels.data(), static_cast<int>(y), image);
    }
  } else {
    // Interlaced passes refine rows already read, so the whole page must
    // stay in memory until the last pass.
    pixels.resize(row_bytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + row_bytes * y;
    png_read_image(png, rows.data());
    for (png_uint_32 y = 0; y < height; ++y) DeinterleaveRow(rows[y], static_cast<int>(y), image);
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

DecodedPage DecodePngBytes(const std::string& name, const unsigned char* data, std::size_t size) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) throw PageError(name, "not a PNG file");
  PngInput input{data + 8, size - 8};

  PngContext context;
  context.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnPngError, OnPngWarning);
  if (!context.png) throw PageError(name, "cannot start the PNG decoder");
  context.info = png_create_info_struct(context.png);
  if (!context.info) throw PageError(name, "cannot start the PNG decoder");

  DecodedPage page;
  std::vector<png_byte> pixels;
  std::vector<png_bytep> rows;
  if (!DecodePng(context, input, page.image, pixels, rows)) {
    switch (context.failure) {
      case PngFailure::kTooLarge: throw PageError(name, PageLimitReason(context.width, context.height));
      case PngFailure::kLayout: throw PageError(name, "unsupported PNG sample layout");
      case PngFailure::kLibpng: throw PageError(name, context.message);
    }
  }
  page.warnings = std::move(context.warnings);
  return page;
}
