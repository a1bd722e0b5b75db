#include "engine/jpeg_reader.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/deinterleave.h"
#include "engine/page_error.h"
#include "engine/page_limits.h"

namespace {

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  std::vector<std::string>* warnings;
};

// Why decoding stopped; see PngFailure.
enum class JpegFailure { kLibjpeg, kTooLarge, kComponents, kColourSpace, kIncomplete };

struct JpegContext {
  jpeg_decompress_struct info;
  JpegErrors errors;
  bool created = false;
  JpegFailure failure = JpegFailure::kLibjpeg;

  ~JpegContext() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// libjpeg would print its warnings (a truncated file, for one) to stderr;
// they are kept for the caller instead. Trace messages (level 0 and up)
// say nothing about the file's health.
void KeepJpegWarning(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  AddDecodeWarning(*errors->warnings, text);
  ++info->err->num_warnings;
}

// a * b / 255, rounded.
unsigned char ScaledProduct(unsigned a, unsigned b) {
  return static_cast<unsigned char>((a * b + 127) / 255);
}

// CMYK as a screen shows it without a colour profile: each ink takes its
// share of the light the black ink leaves, R = (1 - C)(1 - K), as
// ImageMagick converts it. Photoshop and ImageMagick store the samples of
// CMYK and YCCK JPEGs inverted (255 is no ink) and mark such files with
// Adobe's APP14 segment; a file without one holds ink amounts as they are.
void CmykRowToRgb(const JSAMPLE* row, bool inverted, int y, VImage& image) {
  const int width = image.width();
  unsigned char* red = image.data(0, y, 0, 0);
  unsigned char* green = image.data(0, y, 0, 1);
  unsigned char* blue = image.data(0, y, 0, 2);
  const unsigned flip = inverted ? 0 : 255;
  for (int x = 0; x < width; ++x, row += 4) {
    const unsigned light = row[3] ^ flip;  // 255 - K for ink amounts
    red[x] = ScaledProduct(row[0] ^ flip, light);
    green[x] = ScaledProduct(row[1] ^ flip, light);
    blue[x] = ScaledProduct(row[2] ^ flip, light);
  }
}

// Every libjpeg call that may jump back lives here; see DecodePng for why
// it holds no object with a destructor.
bool DecodeJpeg(JpegContext& context, const unsigned char* data, std::size_t size, VImage& image,
                std::vector<JSAMPLE>& row) {
  jpeg_decompress_struct& info = context.info;
  if (setjmp(context.errors.jump)) return false;
  jpeg_create_decompress(&info);
  context.created = true;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (ExceedsPageLimit(info.image_width, info.image_height)) {
    context.failure = JpegFailure::kTooLarge;
    return false;
  }
  jpeg_start_decompress(&info);

  const int channels = info.output_components;
  if (channels != 1 && channels != 3 && channels != 4) {
    context.failure = JpegFailure::kComponents;
    return false;
  }
  // Four samples of some other meaning would come out as a page of
  // nonsense (or a blank one); a page that cannot be shown fails instead.
  const J_COLOR_SPACE space = info.out_color_space;
  if (!(space == JCS_GRAYSCALE && channels == 1) && !(space == JCS_RGB && channels == 3) &&
      !(space == JCS_CMYK && channels == 4)) {
    context.failure = JpegFailure::kColourSpace;
    return false;
  }
  // libjpeg turns YCCK into CMYK by itself, but neither into RGB.
  const bool cmyk = space == JCS_CMYK;
  const bool inverted = info.saw_Adobe_marker != 0;
  const int width = static_cast<int>(info.output_width);
  image.assign(info.output_width, info.output_height, 1, cmyk ? 3 : channels);
  row.resize(static_cast<std::size_t>(width) * channels);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    // A gray row is already laid out as the image's row.
    JSAMPROW rows[1] = {channels == 1 ? image.data(0, y) : row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) {
      context.failure = JpegFailure::kIncomplete;
      return false;
    }
    if (cmyk) {
      CmykRowToRgb(row.data(), inverted, y, image);
    } else if (channels > 1) {
      DeinterleaveRow(row.data(), y, image);
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

DecodedPage DecodeJpegBytes(const std::string& name, const unsigned char* data, std::size_t size) {
  DecodedPage page;
  JpegContext context;
  context.info.err = jpeg_std_error(&context.errors.manager);
  context.errors.manager.error_exit = OnJpegError;
  context.errors.manager.emit_message = KeepJpegWarning;
  context.errors.message[0] = '\0';
  context.errors.warnings = &page.warnings;

  std::vector<JSAMPLE> row;
  if (!DecodeJpeg(context, data, size, page.image, row)) {
    const jpeg_decompress_struct& info = context.info;
    switch (context.failure) {
      case JpegFailure::kTooLarge:
        throw PageError(name, PageLimitReason(info.image_width, info.image_height));
      case JpegFailure::kComponents:
        throw PageError(name, "unsupported JPEG with " + std::to_string(info.output_components) +
                                  " components");
      case JpegFailure::kColourSpace:
        throw PageError(name, "a JPEG in a colour space Vellora cannot show (" +
                                  std::to_string(info.output_components) +
                                  " components, libjpeg colour space " +
                                  std::to_string(static_cast<int>(info.out_color_space)) + ")");
      case JpegFailure::kIncomplete: throw PageError(name, "incomplete JPEG data");
      case JpegFailure::kLibjpeg:
        throw PageError(name, std::string("invalid JPEG file: ") + context.errors.message);
    }
  }
  return page;
}
