#ifndef VELLORA_ENGINE_PNG_WRITER_H
#define VELLORA_ENGINE_PNG_WRITER_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/cimg_config.h"
#include "engine/png_layout.h"

enum class PngRowFilter { kNone, kSub, kUp, kAverage, kPaeth, kAdaptive };
enum class ZlibStrategy { kDefault, kFiltered, kHuffmanOnly, kRle };

// How 4-bit pages are compressed. The defaults are bench/png_bits's
// measurement on dithered pages (bench/PNG_BITS.md): rows unfiltered, as
// the PNG format advises below 8 bits, and zlib's usual level, which comes
// out slightly smaller than pngcrush in about 2 % of its time. Level 9 saves
// another 1 % of the bytes at four times the time. The fields exist for
// that measurement.
struct PngPackedCompression {
  int zlibLevel = 6;
  PngRowFilter filter = PngRowFilter::kNone;
  ZlibStrategy strategy = ZlibStrategy::kDefault;
};

// bitDepth 8 writes every page with 8 bits a sample. bitDepth 4 writes a
// one-channel page whose every value is one of at most 16 `levels` with 4
// bits a pixel: as 4-bit gray when each level is a multiple of 17 (the
// 4-bit gray scale, so a sample is value / 17), else as a 4-bit palette of
// the levels as gray colours. Either decodes to exactly the page's values.
// A page that does not fit (more channels, more levels, a value outside
// them) is written with 8 bits as before. Empty `levels` stands for the
// page's own values. A level outside 0..255 can never match and is ignored.
struct PngPageFormat {
  int bitDepth = 8;
  std::vector<int> levels;
  PngPackedCompression packed;
};

// Encodes an 8-bit page (1 to 4 channels: gray, gray+alpha, RGB, RGBA) as
// a non-interlaced PNG; with 8 bits a sample it uses libpng's default
// compression and filters. The bytes go to `sink` piece by piece as libpng
// gives them; what the sink throws stops the encoding and comes out as it
// was thrown. Throws PageError naming `name` for a page it cannot encode.
using PngByteSink = std::function<void(const unsigned char* data, std::size_t size)>;
void EncodePngPage(const VImage& page, const PngPageFormat& format, const std::string& name,
                   const PngByteSink& sink);

// The same PNG bytes, in memory.
std::vector<unsigned char> EncodePngPage(const VImage& page, const PngPageFormat& format = {});

// The same PNG bytes with the layout the writer chose for them.
struct EncodedPngPage {
  std::vector<unsigned char> bytes;
  PngPageLayout layout;
};
EncodedPngPage EncodePngPageWithLayout(const VImage& page, const PngPageFormat& format = {});

#endif
