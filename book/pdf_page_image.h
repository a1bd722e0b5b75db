#ifndef VELLORA_BOOK_PDF_PAGE_IMAGE_H
#define VELLORA_BOOK_PDF_PAGE_IMAGE_H

#include <string>

#include "book/book_page.h"

// A PNG page as a PDF image XObject wants it, without loss.
//
// A non-interlaced PNG of at most 8 bits a sample and no alpha channel
// (every page the engine writes: 8-bit or 4-bit gray, a 4- or 8-bit palette,
// 8-bit RGB) is passed through: its IDAT bytes are a zlib stream of
// PNG-filtered rows, which is exactly what /FlateDecode with
// /DecodeParms << /Predictor 15 ... >> reads, so the page is neither decoded
// nor compressed again and a 4-bit page stays 4 bits a pixel. Any other PNG
// (interlaced, 16-bit, with alpha) is decoded by libpng to its own samples
// at its own bit depth and compressed afresh, the alpha going to a soft mask.
struct PdfPageImage {
  enum class Colors { kGray, kRgb, kIndexed };

  int width = 0;
  int height = 0;
  int bitsPerComponent = 8;
  Colors colors = Colors::kGray;
  // kIndexed: the palette as the PDF's lookup string, one sample a colour
  // when every entry is gray (then indexed into DeviceGray), else RGB triples.
  std::string palette;
  bool grayPalette = false;
  // The image's /FlateDecode stream; `predicted`: its rows carry PNG filter
  // bytes (the PNG's own IDAT data).
  std::string data;
  bool predicted = false;
  // The alpha samples as a /FlateDecode stream (same bit depth); empty: none.
  std::string alpha;

  int Components() const { return colors == Colors::kRgb ? 3 : 1; }
};

// Throws std::runtime_error naming `name` when `png` is no readable PNG.
PdfPageImage PdfImageOfPng(const std::string& png, const std::string& name);

// The same for a book's page: a page whose layout its writer told is taken
// from its IDAT data as that layout says, the PNG not read again; any
// other, and one with alpha, as PdfImageOfPng takes it.
PdfPageImage PdfImageOfPage(const BookPage& page, const std::string& name);

#endif
