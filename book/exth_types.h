#ifndef VELLORA_BOOK_EXTH_TYPES_H
#define VELLORA_BOOK_EXTH_TYPES_H

#include <cstdint>

// The EXTH record numbers the Kindle writers use, as MobileRead's EXTH
// table and KindleUnpack name them: one list for the KF8 and the dual book.
enum ExthType : std::uint32_t {
  kAuthor = 100,
  kPublisher = 101,
  kDescription = 103,
  kDate = 106,
  kAsin = 113,
  kKf8Boundary = 121,
  kFixedLayout = 122,
  kBookType = 123,
  kOrientationLock = 124,
  kResourceCount = 125,
  kOriginalResolution = 126,
  kCoverUri = 129,
  kCoverOffset = 201,
  kThumbnailOffset = 202,
  kHasFakeCover = 203,
  kDocumentType = 501,
  kTitle = 503,
  kAsinToo = 504,
  kLanguage = 524,
  kWritingMode = 525,
  kPageDirection = 527,
  kHdContainers = 536,
};

#endif
