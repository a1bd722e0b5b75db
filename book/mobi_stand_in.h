#ifndef VELLORA_BOOK_MOBI_STAND_IN_H
#define VELLORA_BOOK_MOBI_STAND_IN_H

#include <cstddef>
#include <string>

// A Kindle's reader cannot decode an image record past about 128 KB (device
// reports: it closes the book), so a Kindle book's image record holds a
// stand-in for the page, whose exact PNG goes to the HD container instead.
constexpr std::size_t kImageRecordLimit = 130048;  // 127 KiB

// The page (`png`) as a baseline JPEG of at most `limit` bytes: gray, or in
// colour when `color`, at the highest quality from 95 down to 40 that fits
// (found by halving the range), and scaled down, keeping its proportions,
// only when even quality 40 does not fit. Throws std::runtime_error for
// bytes that are no PNG.
std::string StandInJpeg(const std::string& png, bool color, std::size_t limit = kImageRecordLimit);

// The library's small picture of the book: the page shrunk to fit
// kThumbnailWidth x kThumbnailHeight (never enlarged), as a JPEG.
constexpr int kThumbnailWidth = 330;
constexpr int kThumbnailHeight = 470;
std::string ThumbnailJpeg(const std::string& png, bool color);

// A JPEG's pixel size from its header; {0, 0} for bytes that are no JPEG.
struct PixelSize {
  int width = 0;
  int height = 0;
};
PixelSize JpegSize(const std::string& jpeg);

#endif
