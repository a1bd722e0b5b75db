#ifndef VELLORA_TESTS_ENGINE_HOSTILE_PAGES_H
#define VELLORA_TESTS_ENGINE_HOSTILE_PAGES_H

// Hostile page files made on the spot, for the engine's tests and for any
// test that runs whole folders of them: broken, lying, tiny, huge or forged.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/cimg_config.h"
#include "tests/engine/engine_test_support.h"

namespace hostile_pages {

using Bytes = std::string;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline Bytes PngBytes(const VImage& page, const TempFolder& folder) {
  page.save_png((folder / "scratch.png").c_str());
  return ReadBytes(folder / "scratch.png");
}

inline Bytes JpegBytes(const VImage& page, const TempFolder& folder) {
  page.save_jpeg((folder / "scratch.jpg").c_str(), 85);
  return ReadBytes(folder / "scratch.jpg");
}

inline void PutBigEndian(Bytes& bytes, std::size_t at, unsigned value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
}

// A PNG whose header claims width x height, with a valid header checksum,
// followed by the little data a 1 x 1 page has.
inline Bytes PngClaiming(unsigned width, unsigned height, const TempFolder& folder) {
  Bytes bytes = PngBytes(VImage(1, 1, 1, 1, 0), folder);
  PutBigEndian(bytes, 16, width, 4);
  PutBigEndian(bytes, 20, height, 4);
  PutBigEndian(bytes, 29, crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17), 4);
  return bytes;
}

// A JPEG whose frame header claims width x height over the data of an
// 8 x 8 page.
inline Bytes JpegClaiming(unsigned width, unsigned height, const TempFolder& folder) {
  Bytes bytes = JpegBytes(VImage(8, 8, 1, 1, 128), folder);
  for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
    const unsigned char marker = static_cast<unsigned char>(bytes[i + 1]);
    if (static_cast<unsigned char>(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      PutBigEndian(bytes, i + 5, height, 2);
      PutBigEndian(bytes, i + 7, width, 2);
      return bytes;
    }
  }
  ADD_FAILURE() << "no frame header in the JPEG";
  return bytes;
}

// The PNG writer CImg lacks: palette and interlaced files.
inline Bytes LibpngBytes(const TempFolder& folder, int width, int height, int color_type, bool interlaced,
                  const std::function<unsigned char(int x, int y, int c)>& sample) {
  const std::string path = folder / "libpng.png";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, color_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  const int channels = color_type == PNG_COLOR_TYPE_RGB ? 3 : 1;  // gray or palette: 1
  std::vector<png_color> colours(256);
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < 256; ++i) {
      colours[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i / 2)};
    }
    png_set_PLTE(png, info, colours.data(), 256);
  }
  png_write_info(png, info);
  std::vector<png_byte> pixels(static_cast<std::size_t>(width) * height * channels);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    rows[y] = pixels.data() + static_cast<std::size_t>(y) * width * channels;
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) rows[y][x * channels + c] = sample(x, y, c);
    }
  }
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return ReadBytes(path);
}

enum class Outcome { kConverts, kRefused };

struct HostileCase {
  const char* name;  // the file name, extension included
  std::function<Bytes(const TempFolder&)> make;
  Outcome outcome;
  const char* reason;  // a part of the refusal message, or ""
};

// Every case, with what the converter must do with it at the default
// settings (a 600 x 800 screen).
inline const std::vector<HostileCase>& HostileCases() {
  static const std::vector<HostileCase> cases = {
      {"zero-bytes.png", [](const TempFolder&) { return Bytes(); }, Outcome::kRefused, "not a PNG"},
      {"zero-bytes.jpg", [](const TempFolder&) { return Bytes(); }, Outcome::kRefused, "JPEG"},
      {"text.png", [](const TempFolder&) { return Bytes("Chapter 1\nnot a picture\n"); },
       Outcome::kRefused, "not a PNG"},
      {"truncated.png",
       [](const TempFolder& f) {
         const Bytes b = PngBytes(NoisePage(300, 400, 1, 1), f);
         return b.substr(0, b.size() * 2 / 3);
       },
       Outcome::kRefused, "cut short"},
      {"header-only.png",
       [](const TempFolder& f) { return PngBytes(NoisePage(30, 40, 3, 2), f).substr(0, 33); },
       Outcome::kRefused, "cut short"},
      // libjpeg reads a cut-off JPEG to its end and fills the rest with gray,
      // as CImg's reader does: the page converts.
      {"truncated.jpg",
       [](const TempFolder& f) {
         const Bytes b = JpegBytes(NoisePage(300, 400, 3, 3), f);
         return b.substr(0, b.size() / 2);
       },
       Outcome::kConverts, ""},
      {"markers-only.jpg",
       [](const TempFolder& f) { return JpegBytes(NoisePage(30, 40, 1, 4), f).substr(0, 20); },
       Outcome::kRefused, "JPEG"},
      {"bad-crc.png",
       [](const TempFolder& f) {
         // Intact data, a wrong checksum after it.
         Bytes b = PngBytes(NoisePage(64, 64, 1, 5), f);
         const std::size_t idat = b.find("IDAT");
         std::size_t length = 0;
         for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(b[idat - 4 + i]);
         b[idat + 4 + length] = static_cast<char>(b[idat + 4 + length] ^ 0x55);
         return b;
       },
       Outcome::kRefused, "CRC"},
      {"jpeg-inside.png", [](const TempFolder& f) { return JpegBytes(NoisePage(200, 300, 3, 6), f); },
       Outcome::kConverts, ""},
      {"png-inside.jpg", [](const TempFolder& f) { return PngBytes(NoisePage(200, 300, 1, 7), f); },
       Outcome::kConverts, ""},
      {"sixteen-bit.png",
       [](const TempFolder& f) {
         cimg_library::CImg<unsigned short> deep(120, 160, 1, 3);
         cimg_forXYC(deep, x, y, c) deep(x, y, 0, c) = static_cast<unsigned short>(x * 500 + y * 300 + c);
         deep.save_png((f / "deep.png").c_str(), 2);
         return ReadBytes(f / "deep.png");
       },
       Outcome::kConverts, ""},
      {"palette.png",
       [](const TempFolder& f) {
         return LibpngBytes(f, 90, 120, PNG_COLOR_TYPE_PALETTE, false,
                            [](int x, int y, int) { return static_cast<unsigned char>(x * y); });
       },
       Outcome::kConverts, ""},
      {"gray-alpha.png", [](const TempFolder& f) { return PngBytes(NoisePage(100, 140, 2, 8), f); },
       Outcome::kConverts, ""},
      {"interlaced.png",
       [](const TempFolder& f) {
         return LibpngBytes(f, 77, 103, PNG_COLOR_TYPE_RGB, true,
                            [](int x, int y, int c) { return static_cast<unsigned char>(x * 3 + y * c); });
       },
       Outcome::kConverts, ""},
      {"one-pixel.png", [](const TempFolder& f) { return PngBytes(VImage(1, 1, 1, 1, 30), f); },
       Outcome::kConverts, ""},
      {"strip-20000x1.png", [](const TempFolder& f) { return PngBytes(VImage(20000, 1, 1, 1, 0), f); },
       Outcome::kRefused, "a 20000 x 1 page is too thin to scale to the screen (turned, it would be 0 x "},
      {"strip-1x20000.png", [](const TempFolder& f) { return PngBytes(VImage(1, 20000, 1, 1, 0), f); },
       Outcome::kRefused, "a 1 x 20000 page is too thin to scale to the screen (it would be 0 x "},
      {"large-6000x8000.png",
       [](const TempFolder& f) {
         return LibpngBytes(f, 6000, 8000, PNG_COLOR_TYPE_GRAY, false, [](int x, int y, int) {
           const bool ink = x > 300 && x < 5700 && y > 400 && y < 7600 && (x / 50 + y / 70) % 3 == 0;
           return static_cast<unsigned char>(ink ? 20 : 250);
         });
       },
       Outcome::kConverts, ""},
      {"claims-60000x60000.png", [](const TempFolder& f) { return PngClaiming(60000, 60000, f); },
       Outcome::kRefused, "megapixels"},
      {"claims-4000000000x1.png", [](const TempFolder& f) { return PngClaiming(4000000000u, 1, f); },
       Outcome::kRefused, "PNG"},
      {"claims-60000x60000.jpg", [](const TempFolder& f) { return JpegClaiming(60000, 60000, f); },
       Outcome::kRefused, "megapixels"},
      {"claims-65000x2000.jpg", [](const TempFolder& f) { return JpegClaiming(65000, 2000, f); },
       Outcome::kRefused, "megapixels"},
  };
  return cases;
}

}  // namespace hostile_pages

#endif
