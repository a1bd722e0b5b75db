// The floor of the benchmark: the least any converter has to do per page.
// Each page is decoded with libpng or libjpeg-turbo directly, and a gray
// page of the size Vellora would write (landscape pages turned, fitted into
// the screen) is encoded with libpng at its default settings. Its pixels are
// sampled from the decoded page and put on the 16 levels with a little
// random noise: a dithered page is much harder for the encoder than a
// posterised one, and the floor must not be easier than the real output.
//
//   vellora_floor --out DIR [--width 600] [--height 800] PAGE...

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A decoded page as the codecs give it: interleaved samples, row by row.
struct Decoded {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<unsigned char> samples;
};

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePtr Open(const std::string& path, const char* mode) {
  FilePtr file(std::fopen(path.c_str(), mode), &std::fclose);
  if (!file) throw std::runtime_error(path + ": cannot open");
  return file;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// No object with a destructor lives in a frame that libpng or libjpeg may
// jump out of.
bool DecodePngInto(std::FILE* file, png_structp png, png_infop info, Decoded& page) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  const png_byte color_type = png_get_color_type(png, info);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  page.width = static_cast<int>(png_get_image_width(png, info));
  page.height = static_cast<int>(png_get_image_height(png, info));
  page.channels = png_get_channels(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  page.samples.resize(row_bytes * page.height);
  std::vector<png_bytep> rows(page.height);
  for (int y = 0; y < page.height; ++y) rows[y] = page.samples.data() + row_bytes * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return true;
}

Decoded DecodePng(const std::string& path) {
  FilePtr file = Open(path, "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = png_create_info_struct(png);
  Decoded page;
  const bool ok = DecodePngInto(file.get(), png, info, page);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) throw std::runtime_error(path + ": invalid PNG");
  return page;
}

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void DropJpegMessage(j_common_ptr) {}

bool DecodeJpegInto(std::FILE* file, jpeg_decompress_struct& info, Decoded& page) {
  auto* errors = reinterpret_cast<JpegErrors*>(info.err);
  if (setjmp(errors->jump)) return false;
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  page.width = static_cast<int>(info.output_width);
  page.height = static_cast<int>(info.output_height);
  page.channels = info.output_components;
  const std::size_t row_bytes = static_cast<std::size_t>(page.width) * page.channels;
  page.samples.resize(row_bytes * page.height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = page.samples.data() + row_bytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

Decoded DecodeJpeg(const std::string& path) {
  FilePtr file = Open(path, "rb");
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnJpegError;
  errors.manager.output_message = DropJpegMessage;
  jpeg_create_decompress(&info);
  Decoded page;
  const bool ok = DecodeJpegInto(file.get(), info, page);
  jpeg_destroy_decompress(&info);
  if (!ok) throw std::runtime_error(path + ": invalid JPEG");
  return page;
}

Decoded Decode(const std::string& path) {
  unsigned char head[8] = {};
  FilePtr file = Open(path, "rb");
  const std::size_t got = std::fread(head, 1, sizeof head, file.get());
  if (got == 8 && png_sig_cmp(head, 0, 8) == 0) return DecodePng(path);
  return DecodeJpeg(path);
}

// The output page: the screen-fitted size of the (turned) page, sampled
// from channel 0, with noise of +-8 (one level's width) before it is put on
// the nearest of the 16 levels.
std::vector<unsigned char> OutputPage(const Decoded& page, int screen_width, int screen_height,
                                      int& width, int& height) {
  const bool turn = page.width > page.height;
  const double w = turn ? page.height : page.width;
  const double h = turn ? page.width : page.height;
  const double scale = static_cast<double>(screen_height) / screen_width > h / w ? screen_width / w
                                                                                  : screen_height / h;
  width = std::max(1, static_cast<int>(w * scale));
  height = std::max(1, static_cast<int>(h * scale));
  std::vector<unsigned char> out(static_cast<std::size_t>(width) * height);
  unsigned noise = 2463534242u;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int sx = static_cast<int>(x / scale), sy = static_cast<int>(y / scale);
      if (turn) std::swap(sx, sy);
      sx = std::min(sx, page.width - 1);
      sy = std::min(sy, page.height - 1);
      const unsigned char value =
          page.samples[(static_cast<std::size_t>(sy) * page.width + sx) * page.channels];
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const int noisy = std::clamp(value + static_cast<int>(noise >> 28) - 8, 0, 255);
      out[static_cast<std::size_t>(y) * width + x] = static_cast<unsigned char>((noisy + 8) / 17 * 17);
    }
  }
  return out;
}

bool EncodePngInto(std::FILE* file, png_structp png, png_infop info, const unsigned char* gray,
                   int width, int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, gray + static_cast<std::size_t>(y) * width);
  png_write_end(png, info);
  return true;
}

void EncodePng(const std::string& path, const std::vector<unsigned char>& gray, int width, int height) {
  FilePtr file = Open(path, "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = png_create_info_struct(png);
  const bool ok = EncodePngInto(file.get(), png, info, gray.data(), width, height);
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error(path + ": cannot write PNG");
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out_dir;
  int screen_width = 600, screen_height = 800;
  std::vector<std::string> pages;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--out" && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (argument == "--width" && i + 1 < argc) {
      screen_width = std::stoi(argv[++i]);
    } else if (argument == "--height" && i + 1 < argc) {
      screen_height = std::stoi(argv[++i]);
    } else {
      pages.push_back(argument);
    }
  }
  if (out_dir.empty() || pages.empty() || screen_width < 1 || screen_height < 1) {
    std::cerr << "usage: vellora_floor --out DIR [--width 600] [--height 800] PAGE...\n";
    return 2;
  }
  fs::create_directories(out_dir);
  const auto start = std::chrono::steady_clock::now();
  int failed = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    try {
      const Decoded page = Decode(pages[i]);
      int width = 0, height = 0;
      const std::vector<unsigned char> gray = OutputPage(page, screen_width, screen_height, width, height);
      char name[32];
      std::snprintf(name, sizeof name, "%06zu.png", i);
      EncodePng((out_dir / name).string(), gray, width, height);
    } catch (const std::exception& error) {
      std::cerr << error.what() << "\n";
      ++failed;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << pages.size() - failed << " pages in " << seconds << " s\n";
  return failed == 0 ? 0 : 1;
}
