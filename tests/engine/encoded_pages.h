#ifndef VELLORA_TESTS_ENGINE_ENCODED_PAGES_H
#define VELLORA_TESTS_ENGINE_ENCODED_PAGES_H

// Pages encoded at test time by each format's own library (or CImg's
// writers), for the readers' tests: every sample written is known.

#include <gif_lib.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <stb/stb_image_write.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/cimg_config.h"
#include "tests/engine/engine_test_support.h"

namespace encoded_pages {

using Bytes = std::string;

inline Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline const unsigned char* Data(const Bytes& bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

inline std::vector<std::uint8_t> Interleaved(const VImage& page) {
  std::vector<std::uint8_t> samples;
  samples.reserve(page.size());
  cimg_forXY(page, x, y) cimg_forC(page, c) samples.push_back(page(x, y, 0, c));
  return samples;
}

inline Bytes PngBytes(const VImage& page, const TempFolder& folder) {
  page.save_png((folder / "encoded.png").c_str());
  return FileBytes(folder / "encoded.png");
}

inline Bytes JpegBytes(const VImage& page, const TempFolder& folder, int quality = 90) {
  page.save_jpeg((folder / "encoded.jpg").c_str(), quality);
  return FileBytes(folder / "encoded.jpg");
}

// Lossless, so every sample comes back (a page with alpha keeps its colour
// exactly only where alpha is not 0).
inline Bytes WebpBytes(const VImage& page) {
  const std::vector<std::uint8_t> samples = Interleaved(page);
  std::uint8_t* output = nullptr;
  const int stride = page.width() * page.spectrum();
  const std::size_t size =
      page.spectrum() == 4
          ? WebPEncodeLosslessRGBA(samples.data(), page.width(), page.height(), stride, &output)
          : WebPEncodeLosslessRGB(samples.data(), page.width(), page.height(), stride, &output);
  Bytes bytes(reinterpret_cast<const char*>(output), size);
  WebPFree(output);
  return bytes;
}

inline void PutLittleEndian(Bytes& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline Bytes Chunk(const char* tag, const Bytes& payload) {
  Bytes chunk(tag, 4);
  PutLittleEndian(chunk, static_cast<std::uint32_t>(payload.size()), 4);
  chunk += payload;
  if (payload.size() % 2) chunk.push_back('\0');
  return chunk;
}

// An animated WebP of RGB frames, each covering the whole canvas and
// replacing the one before. libwebp's animation encoder lives in libwebpmux,
// which Vellora does not link; the container is simple enough to lay out.
inline Bytes AnimatedWebpBytes(const std::vector<VImage>& frames) {
  const int width = frames.front().width(), height = frames.front().height();
  Bytes header;
  header.push_back(0x02);  // animation
  header.append(3, '\0');
  PutLittleEndian(header, width - 1, 3);
  PutLittleEndian(header, height - 1, 3);
  Bytes animation;
  PutLittleEndian(animation, 0xFFFFFFFF, 4);  // background
  PutLittleEndian(animation, 0, 2);           // loop forever
  Bytes body = "WEBP" + Chunk("VP8X", header) + Chunk("ANIM", animation);
  for (const VImage& frame : frames) {
    Bytes payload;
    PutLittleEndian(payload, 0, 3);  // x / 2
    PutLittleEndian(payload, 0, 3);  // y / 2
    PutLittleEndian(payload, width - 1, 3);
    PutLittleEndian(payload, height - 1, 3);
    PutLittleEndian(payload, 100, 3);  // milliseconds
    payload.push_back(0x02);          // no blending, no disposal
    payload += WebpBytes(frame).substr(12);  // the still file's VP8L chunk
    body += Chunk("ANMF", payload);
  }
  Bytes file = "RIFF";
  PutLittleEndian(file, static_cast<std::uint32_t>(body.size()), 4);
  return file + body;
}

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<GifPixelType> indexes;  // width x height, row by row
  int transparent = NO_TRANSPARENT_COLOR;
  bool interlaced = false;
};

inline int AppendToBytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<Bytes*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

// A GIF written by giflib: one global colour table of 256 entries, the
// frames in order. An interlaced frame's rows are handed over in the four
// passes' order, as the format stores them.
inline Bytes GifBytes(int screen_width, int screen_height, const std::vector<GifColorType>& colours,
                      const std::vector<GifFrame>& frames) {
  Bytes bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, AppendToBytes, &error);
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, screen_width, screen_height, 8, 0, map);
  for (const GifFrame& frame : frames) {
    GraphicsControlBlock control{};
    control.DelayTime = 10;
    control.TransparentColor = frame.transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr);
    std::vector<int> rows;
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (frame.interlaced ? 4 : 1); ++pass) {
      const int start = frame.interlaced ? starts[pass] : 0, step = frame.interlaced ? steps[pass] : 1;
      for (int y = start; y < frame.height; y += step) rows.push_back(y);
    }
    for (const int y : rows) {
      std::vector<GifPixelType> line(frame.indexes.begin() + y * frame.width,
                                     frame.indexes.begin() + (y + 1) * frame.width);
      EGifPutLine(gif, line.data(), frame.width);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

struct TiffPage {
  VImage samples;  // as stored: 1 (gray), 2 (gray + alpha), 3 or 4 channels
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  std::uint16_t compression = COMPRESSION_LZW;
};

// A TIFF written by libtiff, one directory per page; an alpha channel is
// stored as unassociated alpha.
inline Bytes TiffBytes(const std::vector<TiffPage>& pages, const TempFolder& folder) {
  const std::string path = folder / "encoded.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  for (const TiffPage& page : pages) {
    const VImage& image = page.samples;
    const int channels = image.spectrum();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, page.compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    if (channels == 2 || channels == 4) {
      const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const std::vector<std::uint8_t> samples = Interleaved(image);
    for (int y = 0; y < image.height(); ++y) {
      TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(samples.data()) + y * image.width() * channels, y, 0);
    }
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
  return FileBytes(path);
}

// stb_image_write's BMP: 24-bit colour, or 32-bit with alpha for 4 channels.
inline Bytes BmpBytes(const VImage& page, const TempFolder& folder) {
  const std::string path = folder / "encoded.bmp";
  const std::vector<std::uint8_t> samples = Interleaved(page);
  stbi_write_bmp(path.c_str(), page.width(), page.height(), page.spectrum(), samples.data());
  return FileBytes(path);
}

// A four-component JPEG written by libjpeg from interleaved samples, as
// `stored` (JCS_CMYK, or JCS_YCCK, which libjpeg derives from them): with
// Adobe's APP14 segment, as Photoshop writes them, or without any. The
// samples go in as they are: whether they mean ink or its absence is the
// caller's choice.
inline Bytes FourComponentJpegBytes(const std::vector<std::uint8_t>& samples, int width, int height,
                                    J_COLOR_SPACE stored, bool adobe_marker, int quality = 95) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, stored);
  info.write_Adobe_marker = adobe_marker ? TRUE : FALSE;
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const std::size_t offset = static_cast<std::size_t>(info.next_scanline) * width * 4;
    JSAMPROW row = const_cast<JSAMPLE*>(samples.data()) + offset;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

}  // namespace encoded_pages

#endif
