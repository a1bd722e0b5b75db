#ifndef VELLORA_BOOK_MOBI_METADATA_H
#define VELLORA_BOOK_MOBI_METADATA_H

#include <cstdint>
#include <optional>
#include <string>

#include "book/book_info.h"

// What each part of a dual book says of itself beyond the BookInfo.
struct MobiExthFields {
  // The record number of the KF8 part's first record, which the KF7 part
  // names (EXTH 121); nothing in the KF8 part.
  std::optional<std::uint32_t> kf8Record;
  int screenWidth = 0;  // the screen every page is laid out on
  int screenHeight = 0;
  std::uint32_t resourceCount = 0;
  // The cover is the first image record; the thumbnail's, counted from it.
  std::optional<std::uint32_t> thumbnailOffset;
  // "PDOC": a personal document, shelved with its own cover; "EBOK": a book,
  // whose cover the Kindle asks Amazon for by `asin`.
  std::string documentType = "PDOC";
  std::string asin;
  // The HD container's description (EXTH 536), in the KF8 part only.
  std::string hdContainers;
};

// The EXTH block of one part: the fixed-layout comic's declarations from
// Amazon's Kindle Publishing Guidelines (fixed layout, book type "comic",
// the design screen, portrait orientation lock, writing mode and page
// direction), the cover and thumbnail, the document type, and the book's
// own metadata (title, authors, publisher, description, date, language).
std::string MobiExth(const BookInfo& info, const MobiExthFields& fields);

#endif
