#ifndef VELLORA_ENGINE_PNG_LAYOUT_H
#define VELLORA_ENGINE_PNG_LAYOUT_H

#include <cstddef>
#include <vector>

// How the PNG writer laid a page out, told by the writer itself: what a
// book writer that embeds the page's compressed rows as they are (a PDF
// image) needs, without reading the PNG again. Plain data.
struct PngPageLayout {
  enum class Colors { kGray, kGrayAlpha, kRgb, kRgba, kPalette };

  int width = 0;
  int height = 0;
  int bitDepth = 8;  // a sample's bits; a palette index's for kPalette
  Colors colors = Colors::kGray;
  std::vector<unsigned char> palette;  // kPalette: red, green, blue of each entry, in order

  // Where the image data lies in the file: the contents of its IDAT chunks,
  // in order, which joined are one zlib stream of PNG-filtered rows.
  struct Span {
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  std::vector<Span> imageData;
};

#endif
