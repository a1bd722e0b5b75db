#ifndef VELLORA_BOOK_PAGE_SUMMARY_H
#define VELLORA_BOOK_PAGE_SUMMARY_H

#include <cstdint>

#include "book/book_page.h"

// What the documents written after the pages need to know of each page, so
// a book holds these few numbers instead of every page's bytes.
struct PageSummary {
  std::uint64_t size = 0;  // bytes of the PNG file
  int width = 0;
  int height = 0;
};

inline PageSummary SummaryOf(const BookPage& page) {
  return {page.bytes.size(), page.width, page.height};
}

#endif
