#include "engine/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/page_error.h"
#include "engine/page_limits.h"

namespace {

using ByteSink = std::function<void(const png_byte*, std::size_t)>;

struct PngWriteContext {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string message;
  ByteSink sink;
  // A sink's exception cannot travel through libpng's C frames: it waits
  // here while png_error unwinds them, and is thrown again afterwards.
  std::exception_ptr sinkFailure;

  ~PngWriteContext() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

void OnPngWriteError(png_structp png, png_const_charp text) {
  static_cast<PngWriteContext*>(png_get_error_ptr(png))->message = text;
  png_longjmp(png, 1);
}

void OnPngWriteWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* context = static_cast<PngWriteContext*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    context->sink(data, length);
  } catch (...) {
    context->sinkFailure = std::current_exception();
    failed = true;
  }
  if (failed) png_error(png, "the output refused a write");
}

// The sink writes through at the end; libpng has nothing to flush.
void OnPngFlush(png_structp) {}

int ColorTypeFor(int channels) {
  switch (channels) {
    case 1: return PNG_COLOR_TYPE_GRAY;
    case 2: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3: return PNG_COLOR_TYPE_RGB;
    default: return PNG_COLOR_TYPE_RGB_ALPHA;
  }
}

int FilterMask(PngRowFilter filter) {
  switch (filter) {
    case PngRowFilter::kNone: return PNG_FILTER_NONE;
    case PngRowFilter::kSub: return PNG_FILTER_SUB;
    case PngRowFilter::kUp: return PNG_FILTER_UP;
    case PngRowFilter::kAverage: return PNG_FILTER_AVG;
    case PngRowFilter::kPaeth: return PNG_FILTER_PAETH;
    case PngRowFilter::kAdaptive: return PNG_ALL_FILTERS;
  }
  return PNG_FILTER_NONE;
}

int ZlibStrategyCode(ZlibStrategy strategy) {
  switch (strategy) {
    case ZlibStrategy::kDefault: return Z_DEFAULT_STRATEGY;
    case ZlibStrategy::kFiltered: return Z_FILTERED;
    case ZlibStrategy::kHuffmanOnly: return Z_HUFFMAN_ONLY;
    case ZlibStrategy::kRle: return Z_RLE;
  }
  return Z_DEFAULT_STRATEGY;
}

// How a page is laid out in the file: 8 bits a sample, or 4 bits a pixel
// where `code` gives each value's gray sample or palette index.
struct PngLayout {
  bool packed = false;
  bool palette = false;
  std::vector<int> levels;        // ascending, distinct; the palette when there is one
  std::array<int, 256> code{};    // -1: the value is no level
};

std::vector<int> DistinctValues(const VImage& page) {
  std::array<bool, 256> seen{};
  for (const unsigned char value : page) seen[value] = true;
  std::vector<int> values;
  for (int v = 0; v < 256; ++v) {
    if (seen[v]) values.push_back(v);
  }
  return values;
}

PngLayout ChooseLayout(const VImage& page, const PngPageFormat& format) {
  PngLayout layout;
  if (format.bitDepth != 4 || page.spectrum() != 1) return layout;
  std::vector<int> levels;
  if (format.levels.empty()) {
    levels = DistinctValues(page);
  } else {
    for (const int level : format.levels) {
      if (level >= 0 && level <= 255) levels.push_back(level);
    }
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  }
  if (levels.empty() || levels.size() > 16) return layout;

  layout.palette = std::any_of(levels.begin(), levels.end(), [](int v) { return v % 17 != 0; });
  layout.code.fill(-1);
  for (std::size_t k = 0; k < levels.size(); ++k) {
    layout.code[levels[k]] = layout.palette ? static_cast<int>(k) : levels[k] / 17;
  }
  for (const unsigned char value : page) {
    if (layout.code[value] < 0) return PngLayout{};
  }
  layout.packed = true;
  layout.levels = std::move(levels);
  return layout;
}

void WriteHeader(png_structp png, png_infop info, const VImage& page, const PngLayout& layout,
                 const PngPackedCompression& compression) {
  const auto width = static_cast<png_uint_32>(page.width());
  const auto height = static_cast<png_uint_32>(page.height());
  if (!layout.packed) {
    png_set_IHDR(png, info, width, height, 8, ColorTypeFor(page.spectrum()), PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    return;
  }
  png_set_IHDR(png, info, width, height, 4,
               layout.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.palette) {
    std::array<png_color, 16> colors{};
    for (std::size_t k = 0; k < layout.levels.size(); ++k) {
      const auto gray = static_cast<png_byte>(layout.levels[k]);
      colors[k] = png_color{gray, gray, gray};
    }
    png_set_PLTE(png, info, colors.data(), static_cast<int>(layout.levels.size()));
  }
  png_set_compression_level(png, compression.zlibLevel);
  png_set_compression_strategy(png, ZlibStrategyCode(compression.strategy));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, FilterMask(compression.filter));
}

void FillRow(const VImage& page, const PngLayout& layout, int y, std::vector<png_byte>& row) {
  const int width = page.width();
  if (layout.packed) {
    const unsigned char* values = page.data(0, y, 0, 0);
    for (int x = 0; x < width; x += 2) {
      const int high = layout.code[values[x]];
      const int low = x + 1 < width ? layout.code[values[x + 1]] : 0;
      row[static_cast<std::size_t>(x / 2)] = static_cast<png_byte>(high << 4 | low);
    }
    return;
  }
  const int channels = page.spectrum();
  for (int c = 0; c < channels; ++c) {
    const unsigned char* plane = page.data(0, y, 0, c);
    png_byte* target = row.data() + c;
    for (int x = 0; x < width; ++x, target += channels) *target = plane[x];
  }
}

// No object with a destructor lives in this frame: png_longjmp leaves it
// without running any.
bool EncodeRows(PngWriteContext& context, const VImage& page, const PngLayout& layout,
                const PngPackedCompression& compression, std::vector<png_byte>& row) {
  png_structp png = context.png;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &context, OnPngWrite, OnPngFlush);
  WriteHeader(png, context.info, page, layout, compression);
  png_write_info(png, context.info);
  for (int y = 0; y < page.height(); ++y) {
    FillRow(page, layout, y, row);
    png_write_row(png, row.data());
  }
  png_write_end(png, context.info);
  return true;
}

void CheckWritable(const VImage& page, const std::string& name) {
  if (page.is_empty()) throw PageError(name, "cannot write an empty page");
  if (page.width() > kMaxPngSide || page.height() > kMaxPngSide) {
    throw PageError(name, "a PNG page cannot have more than " + std::to_string(kMaxPngSide) +
                              " rows or columns (" + std::to_string(page.width()) + " x " +
                              std::to_string(page.height()) + ")");
  }
  if (page.spectrum() > 4 || page.depth() != 1) throw PageError(name, "unsupported page layout");
}

void EncodePng(const VImage& page, const PngLayout& layout, const PngPageFormat& format,
               const std::string& name, ByteSink sink) {
  PngWriteContext context;
  context.sink = std::move(sink);
  context.png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnPngWriteError, OnPngWriteWarning);
  if (context.png) context.info = png_create_info_struct(context.png);
  if (!context.png || !context.info) throw PageError(name, "cannot start the PNG encoder");
  const std::size_t rowBytes = layout.packed
                                   ? (static_cast<std::size_t>(page.width()) + 1) / 2
                                   : static_cast<std::size_t>(page.width()) * page.spectrum();
  std::vector<png_byte> row(rowBytes);
  if (!EncodeRows(context, page, layout, format.packed, row)) {
    if (context.sinkFailure) std::rethrow_exception(context.sinkFailure);
    throw PageError(name, "cannot write PNG: " + context.message);
  }
}

PngPageLayout::Colors ColorsFor(int channels) {
  switch (channels) {
    case 1: return PngPageLayout::Colors::kGray;
    case 2: return PngPageLayout::Colors::kGrayAlpha;
    case 3: return PngPageLayout::Colors::kRgb;
    default: return PngPageLayout::Colors::kRgba;
  }
}

std::size_t BigEndian32(const std::vector<unsigned char>& bytes, std::size_t at) {
  return std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
         std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// The IDAT chunks' data in a PNG this writer has just made, so well formed:
// past the signature, each chunk is its length, its type, its data and a CRC.
std::vector<PngPageLayout::Span> ImageDataSpans(const std::vector<unsigned char>& png) {
  std::vector<PngPageLayout::Span> spans;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = BigEndian32(png, at);
    if (std::equal(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                   png.begin() + static_cast<std::ptrdiff_t>(at + 8), "IDAT")) {
      spans.push_back({at + 8, length});
    }
    at += 12 + length;
  }
  return spans;
}

PngPageLayout LayoutOf(const VImage& page, const PngLayout& layout,
                       const std::vector<unsigned char>& png) {
  PngPageLayout laidOut;
  laidOut.width = page.width();
  laidOut.height = page.height();
  if (!layout.packed) {
    laidOut.colors = ColorsFor(page.spectrum());
  } else {
    laidOut.bitDepth = 4;
    laidOut.colors = layout.palette ? PngPageLayout::Colors::kPalette : PngPageLayout::Colors::kGray;
    if (layout.palette) {
      for (const int level : layout.levels) {
        laidOut.palette.insert(laidOut.palette.end(), 3, static_cast<unsigned char>(level));
      }
    }
  }
  laidOut.imageData = ImageDataSpans(png);
  return laidOut;
}

}  // namespace

void EncodePngPage(const VImage& page, const PngPageFormat& format, const std::string& name,
                   const PngByteSink& sink) {
  CheckWritable(page, name);
  EncodePng(page, ChooseLayout(page, format), format, name, sink);
}

std::vector<unsigned char> EncodePngPage(const VImage& page, const PngPageFormat& format) {
  return EncodePngPageWithLayout(page, format).bytes;
}

EncodedPngPage EncodePngPageWithLayout(const VImage& page, const PngPageFormat& format) {
  const std::string name = "PNG page in memory";
  CheckWritable(page, name);
  const PngLayout layout = ChooseLayout(page, format);
  EncodedPngPage encoded;
  std::vector<unsigned char>& bytes = encoded.bytes;
  EncodePng(page, layout, format, name, [&bytes](const png_byte* data, std::size_t size) {
    bytes.insert(bytes.end(), data, data + size);
  });
  encoded.layout = LayoutOf(page, layout, bytes);
  return encoded;
}
