#include "book/pdf_page_image.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;
  std::array<png_color, 256> palette{};
  int paletteSize = 0;
};

struct PngReadContext {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::string* bytes = nullptr;
  std::size_t at = 0;
  std::string message;

  ~PngReadContext() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void OnPngReadError(png_structp png, png_const_charp text) {
  static_cast<PngReadContext*>(png_get_error_ptr(png))->message = text;
  png_longjmp(png, 1);
}

void OnPngReadWarning(png_structp, png_const_charp) {}

void OnPngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* context = static_cast<PngReadContext*>(png_get_io_ptr(png));
  if (context->bytes->size() - context->at < length) png_error(png, "the PNG is cut short");
  std::memcpy(data, context->bytes->data() + context->at, length);
  context->at += length;
}

// No object with a destructor lives in these frames: png_longjmp leaves
// them without running any.
bool ReadHeader(PngReadContext& context, PngHeader& header) {
  png_structp png = context.png;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &context, OnPngRead);
  png_read_info(png, context.info);
  png_get_IHDR(png, context.info, &header.width, &header.height, &header.bitDepth,
               &header.colorType, &header.interlace, nullptr, nullptr);
  png_colorp colors = nullptr;
  if (png_get_PLTE(png, context.info, &colors, &header.paletteSize) != 0) {
    std::memcpy(header.palette.data(), colors,
                sizeof(png_color) * static_cast<std::size_t>(header.paletteSize));
  }
  return true;
}

bool ReadLayout(PngReadContext& context, std::size_t& rowBytes) {
  if (setjmp(png_jmpbuf(context.png))) return false;
  png_set_interlace_handling(context.png);
  png_read_update_info(context.png, context.info);
  rowBytes = png_get_rowbytes(context.png, context.info);
  return true;
}

bool ReadRows(PngReadContext& context, png_bytepp rows) {
  if (setjmp(png_jmpbuf(context.png))) return false;
  png_read_image(context.png, rows);
  png_read_end(context.png, nullptr);
  return true;
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The IDAT chunks' data, joined: libpng gives decoded rows only. Each
// chunk's CRC is checked, so a damaged page fails here, not in a reader.
std::string IdatData(const std::string& png, const std::string& name) {
  std::string data;
  std::size_t at = 8;  // past the signature libpng has checked
  while (at + 12 <= png.size()) {
    const std::uint32_t length = BigEndian32(png, at);
    if (length > png.size() - at - 12) break;
    const char* type = png.data() + at + 4;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(type), length + 4);
    if (crc != BigEndian32(png, at + 8 + length)) break;
    if (std::memcmp(type, "IDAT", 4) == 0) data.append(type + 4, length);
    if (std::memcmp(type, "IEND", 4) == 0) return data;
    at += 12 + length;
  }
  throw std::runtime_error(name + ": the PNG page is damaged");
}

std::string Deflate(const std::vector<unsigned char>& samples, const std::string& name) {
  uLongf size = compressBound(static_cast<uLong>(samples.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size, samples.data(),
                static_cast<uLong>(samples.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error(name + ": cannot compress the page for the PDF");
  }
  out.resize(size);
  return out;
}

void SetPalette(const PngHeader& header, PdfPageImage& image) {
  image.grayPalette = true;
  for (int k = 0; k < header.paletteSize; ++k) {
    const png_color& c = header.palette[static_cast<std::size_t>(k)];
    if (c.red != c.green || c.red != c.blue) image.grayPalette = false;
  }
  for (int k = 0; k < header.paletteSize; ++k) {
    const png_color& c = header.palette[static_cast<std::size_t>(k)];
    image.palette += static_cast<char>(c.red);
    if (image.grayPalette) continue;
    image.palette += static_cast<char>(c.green);
    image.palette += static_cast<char>(c.blue);
  }
}

// The rows as libpng gives them (packed at the PNG's own bit depth, 16-bit
// samples big-endian as a PDF wants them), the alpha samples split off.
void DecodeInto(PngReadContext& context, const PngHeader& header, PdfPageImage& image,
                const std::string& name) {
  std::size_t rowBytes = 0;
  if (!ReadLayout(context, rowBytes)) throw std::runtime_error(name + ": " + context.message);
  std::vector<unsigned char> rows(rowBytes * header.height);
  std::vector<png_bytep> rowPointers(header.height);
  for (png_uint_32 y = 0; y < header.height; ++y) rowPointers[y] = rows.data() + rowBytes * y;
  if (!ReadRows(context, rowPointers.data())) throw std::runtime_error(name + ": " + context.message);

  if ((header.colorType & PNG_COLOR_MASK_ALPHA) == 0) {
    image.data = Deflate(rows, name);
    return;
  }
  const std::size_t sampleBytes = static_cast<std::size_t>(header.bitDepth / 8);
  const std::size_t colorBytes = sampleBytes * static_cast<std::size_t>(image.Components());
  const std::size_t pixels = static_cast<std::size_t>(header.width) * header.height;
  std::vector<unsigned char> color;
  std::vector<unsigned char> alpha;
  color.reserve(pixels * colorBytes);
  alpha.reserve(pixels * sampleBytes);
  for (std::size_t p = 0; p < pixels; ++p) {
    const unsigned char* pixel = rows.data() + p * (colorBytes + sampleBytes);
    color.insert(color.end(), pixel, pixel + colorBytes);
    alpha.insert(alpha.end(), pixel + colorBytes, pixel + colorBytes + sampleBytes);
  }
  image.data = Deflate(color, name);
  image.alpha = Deflate(alpha, name);
}

}  // namespace

PdfPageImage PdfImageOfPage(const BookPage& page, const std::string& name) {
  using Colors = PngPageLayout::Colors;
  if (!page.layout || page.layout->colors == Colors::kGrayAlpha ||
      page.layout->colors == Colors::kRgba) {
    return PdfImageOfPng(page.bytes, name);
  }
  const PngPageLayout& layout = *page.layout;
  PdfPageImage image;
  image.width = layout.width;
  image.height = layout.height;
  image.bitsPerComponent = layout.bitDepth;
  if (layout.colors == Colors::kPalette) {
    image.colors = PdfPageImage::Colors::kIndexed;
    PngHeader header;
    header.paletteSize = static_cast<int>(std::min<std::size_t>(layout.palette.size() / 3, 256));
    for (int k = 0; k < header.paletteSize; ++k) {
      const unsigned char* entry = layout.palette.data() + 3 * static_cast<std::size_t>(k);
      header.palette[static_cast<std::size_t>(k)] = png_color{entry[0], entry[1], entry[2]};
    }
    SetPalette(header, image);
  } else if (layout.colors == Colors::kRgb) {
    image.colors = PdfPageImage::Colors::kRgb;
  }
  for (const PngPageLayout::Span& span : layout.imageData) {
    if (span.offset > page.bytes.size() || span.size > page.bytes.size() - span.offset) {
      throw std::runtime_error(name + ": the page's layout does not fit its bytes");
    }
    image.data.append(page.bytes, span.offset, span.size);
  }
  image.predicted = true;
  return image;
}

PdfPageImage PdfImageOfPng(const std::string& png, const std::string& name) {
  PngReadContext context;
  context.bytes = &png;
  context.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnPngReadError,
                                       OnPngReadWarning);
  if (context.png) context.info = png_create_info_struct(context.png);
  if (!context.png || !context.info) throw std::bad_alloc();
  PngHeader header;
  if (!ReadHeader(context, header)) throw std::runtime_error(name + ": " + context.message);

  PdfPageImage image;
  image.width = static_cast<int>(header.width);
  image.height = static_cast<int>(header.height);
  image.bitsPerComponent = header.bitDepth;
  if (header.colorType == PNG_COLOR_TYPE_PALETTE) {
    image.colors = PdfPageImage::Colors::kIndexed;
    SetPalette(header, image);
  } else if ((header.colorType & PNG_COLOR_MASK_COLOR) != 0) {
    image.colors = PdfPageImage::Colors::kRgb;
  }
  const bool passThrough = header.interlace == PNG_INTERLACE_NONE && header.bitDepth <= 8 &&
                           (header.colorType & PNG_COLOR_MASK_ALPHA) == 0;
  if (passThrough) {
    image.data = IdatData(png, name);
    image.predicted = true;
  } else {
    DecodeInto(context, header, image, name);
  }
  return image;
}
