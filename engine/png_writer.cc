#include "engine/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/page_error.h"
#include "engine/page_limits.h"

namespace {

struct PngWriteContext {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string message;

  ~PngWriteContext() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

void OnPngWriteError(png_structp png, png_const_charp text) {
  static_cast<PngWriteContext*>(png_get_error_ptr(png))->message = text;
  png_longjmp(png, 1);
}

void OnPngWriteWarning(png_structp, png_const_charp) {}

int ColorTypeFor(int channels) {
  switch (channels) {
    case 1: return PNG_COLOR_TYPE_GRAY;
    case 2: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3: return PNG_COLOR_TYPE_RGB;
    default: return PNG_COLOR_TYPE_RGB_ALPHA;
  }
}

// See DecodePng: no object with a destructor lives in this frame.
bool EncodePng(PngWriteContext& context, std::FILE* file, const VImage& page,
               std::vector<png_byte>& row) {
  png_structp png = context.png;
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  const int width = page.width();
  const int channels = page.spectrum();
  png_set_IHDR(png, context.info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(page.height()), 8, ColorTypeFor(channels),
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, context.info);
  row.resize(static_cast<std::size_t>(width) * channels);
  for (int y = 0; y < page.height(); ++y) {
    for (int c = 0; c < channels; ++c) {
      const unsigned char* plane = page.data(0, y, 0, c);
      png_byte* target = row.data() + c;
      for (int x = 0; x < width; ++x, target += channels) *target = plane[x];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, context.info);
  return true;
}

// Opens a new file beside path, so that a rename can put it in place.
int OpenSiblingTempFile(const std::string& path, std::string& temp_path) {
  std::random_device entropy;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp_path = path + ".part-" + std::to_string(entropy());
    const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

void WritePngPage(const VImage& page, const std::string& path) {
  if (page.is_empty()) throw PageError(path, "cannot write an empty page");
  if (page.width() > kMaxPngSide || page.height() > kMaxPngSide) {
    throw PageError(path, "a PNG page cannot have more than " + std::to_string(kMaxPngSide) +
                              " rows or columns (" + std::to_string(page.width()) + " x " +
                              std::to_string(page.height()) + ")");
  }
  if (page.spectrum() > 4 || page.depth() != 1) throw PageError(path, "unsupported page layout");

  std::string temp_path;
  const int fd = OpenSiblingTempFile(path, temp_path);
  if (fd < 0) throw PageError(path, std::string("cannot create file: ") + std::strerror(errno));
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp_path.c_str());
    throw PageError(path, std::string("cannot create file: ") + std::strerror(error));
  }

  std::string failure;
  {
    PngWriteContext context;
    context.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnPngWriteError,
                                          OnPngWriteWarning);
    if (context.png) context.info = png_create_info_struct(context.png);
    std::vector<png_byte> row;
    if (!context.png || !context.info) {
      failure = "cannot start the PNG encoder";
    } else if (!EncodePng(context, file, page, row)) {
      failure = "cannot write PNG: " + context.message;
    }
  }
  if (std::fflush(file) != 0 && failure.empty()) failure = std::string("cannot write: ") + std::strerror(errno);
  if (std::fclose(file) != 0 && failure.empty()) failure = std::string("cannot write: ") + std::strerror(errno);
  if (failure.empty() && std::rename(temp_path.c_str(), path.c_str()) != 0) {
    failure = std::string("cannot create file: ") + std::strerror(errno);
  }
  if (!failure.empty()) {
    ::unlink(temp_path.c_str());
    throw PageError(path, failure);
  }
}
